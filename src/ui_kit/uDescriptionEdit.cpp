/*
 * Turns focus loss, Ctrl+Enter and Esc on one text edit into calls of two functions the caller
 * supplies, one that stores the text and one that reads the stored text back.
 */
#include "ui_kit/uDescriptionEdit.h"

#include "app/uApp.h"
#include "ui_kit/Zyb.WinApp.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>

namespace {

class TDescriptionKeys : public QObject
{
public:
    TDescriptionKeys(QPlainTextEdit* AEdit, std::function<void()> AStore, std::function<QString()> AStored)
        : QObject(AEdit), m_pEdit(AEdit), FStore(std::move(AStore)), FStored(std::move(AStored))
    {
    }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AWatched != m_pEdit)
            return false;
        if (AEvent->type() == QEvent::FocusOut) {
            // Opening a menu of the window (its bar or a popup) leaves the field only for a moment.
            const Qt::FocusReason nReason = static_cast<QFocusEvent*>(AEvent)->reason();
            const bool fMenu = nReason == Qt::PopupFocusReason || nReason == Qt::MenuBarFocusReason;
            // Without an application object the no-save flag counts as off, so the text is still
            // stored.
            if (!fMenu && !(g_pApp != nullptr && g_pApp->m_fNoSaveMode))
                FStore();
        } else if (AEvent->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(AEvent);
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::ControlModifier) {
                FStore();
                // Consuming the key keeps the edit from acting on it as well; plain Enter falls
                // through and still makes a new line.
                return true;
            }
            if (k->key() == Qt::Key_Escape && k->modifiers() == Qt::NoModifier) {
                TLockCtrlEvents lock;
                m_pEdit->setPlainText(FStored());
                // The edit now holds the stored text again, so it must not count as changed.
                m_pEdit->document()->setModified(false);
                return true;
            }
        }
        // The edit must still see its own focus loss and every other key.
        return false;
    }

private:
    QPlainTextEdit* m_pEdit;
    std::function<void()> FStore;
    std::function<QString()> FStored;
};

} // namespace

void InstallDescriptionKeys(QPlainTextEdit* AEdit, std::function<void()> AStore, std::function<QString()> AStored)
{
    // The edit is the filter's parent, so both go together and m_pEdit stays valid; whatever the
    // two functions capture must live as long.
    AEdit->installEventFilter(new TDescriptionKeys(AEdit, std::move(AStore), std::move(AStored)));
}
