// The queued answers of modal questions and the log of what was asked.

#include "ui_kit/uNextAnswer.h"

#include <QDialog>

#include <deque>

namespace {

// Each kind of question has its own queue, so the order of queued answers matters only within a
// kind. The asked lists grow until ResetNextAnswers.
struct TNextAnswers
{
    std::deque<TMsgBoxResult> aAnswers;
    std::deque<bool> aDontAsk;
    std::deque<TPathDialogAnswer> aFiles;
    std::deque<TFormAnswer> aForms;
    bool fShowUnanswered = true;
    QStringList aAskedTexts;
    std::vector<TMsgBoxButtons> aAskedButtons;
    std::vector<TPathDialogRequest> aAskedFiles;
};

TNextAnswers& Answers()
{
    static TNextAnswers s_answers;
    return s_answers;
}

template <typename T>
std::optional<T> TakeFront(std::deque<T>& AQueue)
{
    if (AQueue.empty())
        return std::nullopt;
    // The value has to be moved out before pop_front destroys the element.
    T front = std::move(AQueue.front());
    AQueue.pop_front();
    return front;
}

} // namespace

void SetNextAnswer(TMsgBoxResult AAnswer)
{
    Answers().aAnswers.push_back(AAnswer);
}

void SetNextDontAsk(bool ADontAsk)
{
    Answers().aDontAsk.push_back(ADontAsk);
}

void SetNextFileName(const QString& AName, int AFilterIndex)
{
    TPathDialogAnswer answer;
    // An empty name still queues an entry: it cancels one chooser and uses up that chooser's turn.
    answer.fAccepted = !AName.isEmpty();
    if (answer.fAccepted) {
        answer.aFiles = {AName};
        answer.nFilterIndex = AFilterIndex;
    }
    Answers().aFiles.push_back(std::move(answer));
}

void SetNextFileNames(const QStringList& ANames, int AFilterIndex)
{
    Answers().aFiles.push_back(TPathDialogAnswer{!ANames.isEmpty(), ANames, ANames.isEmpty() ? 0 : AFilterIndex});
}

void SetNextFormAnswer(TFormAnswer AAnswer)
{
    Answers().aForms.push_back(std::move(AAnswer));
}

void SetShowUnanswered(bool AShow)
{
    Answers().fShowUnanswered = AShow;
}

const QStringList& AskedTexts()
{
    return Answers().aAskedTexts;
}

const std::vector<TMsgBoxButtons>& AskedButtons()
{
    return Answers().aAskedButtons;
}

const std::vector<TPathDialogRequest>& AskedFiles()
{
    return Answers().aAskedFiles;
}

int PendingAnswers()
{
    const TNextAnswers& a = Answers();
    return int(a.aAnswers.size() + a.aDontAsk.size() + a.aFiles.size() + a.aForms.size());
}

void ResetNextAnswers()
{
    // Assigns over the same static object, so references handed out earlier by AskedTexts and the
    // like stay valid and now show empty lists.
    Answers() = TNextAnswers();
}

std::optional<TMsgBoxResult> TakeNextAnswer(const QString& AText, TMsgBoxButtons AButtons)
{
    TNextAnswers& a = Answers();
    // Logged before the queue is looked at, so questions that go on to show their box are recorded
    // too.
    a.aAskedTexts.append(AText);
    a.aAskedButtons.push_back(AButtons);
    if (std::optional<TMsgBoxResult> answer = TakeFront(a.aAnswers))
        return answer;
    if (!a.fShowUnanswered)
        return EscapeAnswer(AButtons);
    return std::nullopt;
}

bool TakeNextDontAsk()
{
    // Unlike the other takers, this one does not depend on fShowUnanswered.
    return TakeFront(Answers().aDontAsk).value_or(false);
}

std::optional<TPathDialogAnswer> TakeNextFileName(const TPathDialogRequest& ARequest)
{
    TNextAnswers& a = Answers();
    a.aAskedFiles.push_back(ARequest);
    if (std::optional<TPathDialogAnswer> answer = TakeFront(a.aFiles))
        return answer;
    if (!a.fShowUnanswered)
        return TPathDialogAnswer{};
    return std::nullopt;
}

int ExecModalForm(QDialog& AForm)
{
    TNextAnswers& a = Answers();
    // The answer leaves the queue before it runs, so a form opened from within it through
    // ExecModalForm takes the next one.
    if (std::optional<TFormAnswer> answer = TakeFront(a.aForms)) {
        AForm.show();
        const int nResult = (*answer)(AForm);
        // If the step has already closed the form, the result set by that closing stands and
        // nResult is dropped.
        if (AForm.isVisible())
            AForm.done(nResult);
        return AForm.result();
    }
    if (!a.fShowUnanswered) {
        // Stored in the form as well, so a caller that reads result() later sees the same value as
        // the one returned.
        AForm.setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    return AForm.exec();
}
