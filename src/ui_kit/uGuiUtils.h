#pragma once

// Small routines that pages and dialogs share: fonts and state texts of controls, the CSV save
// dialog, the confirmation with a "Do not ask" box, shortcuts, a progress bar painted into a
// rectangle, editing keys routed to the focused edit, and the volume of a media player.
// Main thread only. The two dialogs take a queued answer first (uNextAnswer.h).

#include "platform/uVirtualKeys.h"

#include <QKeySequence>
#include <QString>

#include <cstdint>
#include <functional>

class IMediaPlayer;
class QKeyEvent;
class QLabel;
class QPainter;
class QPlainTextEdit;
class QRect;
class QWidget;
enum class TAppFontElementId : uint8_t;

// The program's name as the operator knows it, the title of its message boxes. The window system
// is not given it as the application's display name: it would append it to every window title,
// and the main window's caption starts with it already.
QString ProgramDisplayName();

void SetControlFontBold(QWidget* AControl, bool ABold);
// The control's font with the family and size that the settings' theme (or the default) gives the element.
void SetControlElementFont(TAppFontElementId AId, QWidget* AControl);
// Emphasised: black text on pale yellow (0xC0FFFF); otherwise the parent's colours and font again.
void SetStaticTextState(QLabel* AText, const QString& ACaption, bool AEmphasis);
void SetStaticTextOnOff(QLabel* AText, bool AOn);
void SetStaticTextNone(QLabel* AText);

// Asks for the name of a CSV file to save; a name without extension gets ".csv". False when cancelled.
bool ExecuteSaveCsvDialog(QString& VFileName, QWidget* AParent);
// A Delphi dialog filter ("Text|*.txt|All|*.*") as Qt's name filters ("Text (*.txt)", "All (*)").
QStringList DelphiFilterToNameFilters(const QString& AFilter);

// OK/Cancel question with the information icon; with VDontAsk it shows the "Do not ask" box and
// returns its state there. True for OK. A destructive question (its OK deletes or overwrites data)
// shows the warning icon and has Cancel as its default button.
bool ConfirmDlgDontAsk(const QString& AText, bool* VDontAsk, QWidget* AOwner, bool ADestructive = false);

// The flag picture of a language id in the language image list; 255 for a language without one.
uint8_t LangIdToImageIndex(int ALangId);

// A progress bar filled to AFraction (0..1) in ARect.
void DrawProgressBar(QPainter& APainter, const QRect& ARect, float AFraction);

// Shortcuts as stored: a virtual-key code in the low byte and scShift, scCtrl, scAlt above it.
// The global hot-key form: the key and MOD_ALT 1, MOD_CONTROL 2, MOD_SHIFT 4.
void ShortCutToHotKey(uint16_t AShortCut, uint16_t& VKey, uint32_t& VModifiers);
QKeySequence ShortCutToKeySequence(uint16_t AShortCut);
// 0 when the key has no virtual-key code.
uint16_t KeySequenceToShortCut(const QKeySequence& ASequence);

// Editing keys for the focused edit of AForm instead of the form's actions with the same shortcut:
// Ctrl+A selects all, Ctrl+Z undoes, Ctrl+C/V/X and Delete go to the edit. AHandled tells whether
// the key was the edit's.
void FormShortCutToEdit(QWidget* AForm, QKeyEvent* AKey, bool& AHandled);
// Lets AForm route its editing shortcuts that way for good (a shortcut-override filter).
void InstallFormShortCutToEdit(QWidget* AForm);
void SelectAllInActiveControl();

// Pixel height of ACount lines of the memo's font (-1: all its lines).
int MemoLinesHeight(const QPlainTextEdit* AMemo, int ACount);
// AVolume 0..1000 onto the player's 0..1.
void MediaPlayerSetVolume(IMediaPlayer* AOutput, int AVolume);

// The default beep of a control that refuses a key or a click; tests count beeps through the hook.
void KitBeep();
void SetKitBeepHook(std::function<void()> AHook);
