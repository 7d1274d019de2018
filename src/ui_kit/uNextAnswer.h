#pragma once

// Answers to the interface's modal questions, set ahead of them: every message box, question and
// file or folder chooser asks here before it shows, and so does every form shown through ExecModalForm. A test queues the answers (SetNextAnswer,
// SetNextFileName); a question with one queued takes the first and shows nothing. Every question is
// logged (AskedTexts, AskedFiles) whether it was answered here or not. With showing turned off
// (SetShowUnanswered(false)), a question with nothing queued takes its escape answer instead of
// showing: OK for a notice, No for Yes/No, else Cancel, and a cancelled chooser. Main thread only.

#include "app/uAppMsgBox.h"
#include "ui_kit/uPathDialog.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QDialog;

// The answer of the next message box or question.
void SetNextAnswer(TMsgBoxResult AAnswer);
// The state of the "Do not ask" box with the next confirmation that has one.
void SetNextDontAsk(bool ADontAsk);
// The name the next file dialog or folder chooser returns with the filter chosen (1-based); an empty
// name cancels it.
void SetNextFileName(const QString& AName, int AFilterIndex = 1);
// The names the next dialog of several files returns, with the filter chosen (1-based).
void SetNextFileNames(const QStringList& ANames, int AFilterIndex = 1);
// The answer of the next form shown through ExecModalForm: a step that works the form (shown, not
// modal) as a user would and returns the result it closes with.
using TFormAnswer = std::function<int(QDialog& AForm)>;
void SetNextFormAnswer(TFormAnswer AAnswer);
void SetShowUnanswered(bool AShow);
// The texts and buttons of the message boxes and questions asked, and the requests of the choosers,
// in order.
const QStringList& AskedTexts();
const std::vector<TMsgBoxButtons>& AskedButtons();
const std::vector<TPathDialogRequest>& AskedFiles();
// How many queued answers no question has taken yet.
int PendingAnswers();
// Forgets queued answers and the log, and lets unanswered questions show again.
void ResetNextAnswers();

// The side of the dialogs: the queued answer (logging the question), or nullopt to show the dialog.
std::optional<TMsgBoxResult> TakeNextAnswer(const QString& AText, TMsgBoxButtons AButtons);
// The queued "Do not ask" state; false when none was queued.
bool TakeNextDontAsk();
std::optional<TPathDialogAnswer> TakeNextFileName(const TPathDialogRequest& ARequest);
// Shows AForm modally, or, with a form answer queued, shows it, runs the answer and closes the form
// with the answer's result (done) unless the answer closed it. The form's result either way. With
// showing turned off and nothing queued, the form is cancelled without showing.
int ExecModalForm(QDialog& AForm);
