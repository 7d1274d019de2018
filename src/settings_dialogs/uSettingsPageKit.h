#pragma once

// Small builders shared by the settings pages: named check boxes, link labels, the "Advanced" link
// to a group of the advanced page, seconds edits and whole-number spin edits as the pages use them,
// the main window's action icons, and a step whose failure is told in a message box.
// Main thread only.

#include <QIcon>
#include <QString>

#include <cstdint>
#include <functional>

class ISettingsDlg;
class QCheckBox;
class QAction;
class QLabel;
class QMenu;
class QSpinBox;
class QWidget;
class TSpinEditDouble;

QCheckBox* NewCheckBox(QWidget* AParent, const char* AName, const QString& ACaption);
QAction* NewMenuAction(QMenu* AMenu, const char* AName, const QString& ACaption);
QLabel* NewLinkLabel(QWidget* AParent, const char* AName, const QString& ACaption);
// "<a>Advanced</a>", showing group AGroup of the advanced page when clicked.
QLabel* NewAdvancedLink(QWidget* AParent, ISettingsDlg& ADlg, uint8_t AGroup);
// Seconds from 0.001 to 2147483647 in steps of 0.1, at most 7 characters typed.
TSpinEditDouble* NewSecondsEdit(QWidget* AParent, const char* AName);
QSpinBox* NewSpinEdit(QWidget* AParent, const char* AName, int AMin, int AMax);
// The main window's icon of that resource name (none when it has no such icon).
QIcon SettingsActionIcon(const char* AName);
// A 16-pixel check box as the style draws it, ticked or not: the check images of the pages' lists.
QIcon SettingsCheckImage(QWidget* AWidget, bool AChecked);
// Runs AStep; what it raises is shown to the operator.
void RunPageStep(const std::function<void()>& AStep);
