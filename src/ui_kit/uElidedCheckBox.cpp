#include "ui_kit/uElidedCheckBox.h"

#include <QEvent>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

// A text shown on a button as it is: an ampersand is doubled, or it would mark a mnemonic.
QString Literal(const QString& AText)
{
    QString s = AText;
    return s.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The characters of a part that stay when it is shortened as far as it goes: one at each end.
constexpr int kShortestPart = 2;

} // namespace

void TElidedCheckBox::SetElidedText(const QString& AText, const QString& APart)
{
    m_sText = AText;
    m_sPart = !APart.isEmpty() && AText.contains(APart) ? APart : QString();
    setToolTip(m_sPart);
    updateGeometry();
    ShowFitted();
}

int TElidedCheckBox::WidthFor(const QString& ACaption) const
{
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QFontMetrics fm(font());
    const QSize text(fm.horizontalAdvance(ACaption), fm.height());
    return style()->sizeFromContents(QStyle::CT_CheckBox, &opt, text, this).width();
}

QSize TElidedCheckBox::sizeHint() const
{
    QSize size = QCheckBox::sizeHint();
    if (!m_sPart.isEmpty())
        size.setWidth(WidthFor(m_sText));
    return size;
}

QSize TElidedCheckBox::minimumSizeHint() const
{
    QSize size = QCheckBox::minimumSizeHint();
    if (!m_sPart.isEmpty()) {
        const QString sShortest = m_sPart.left(1) + QChar(0x2026) + m_sPart.right(1);
        size.setWidth(WidthFor(QString(m_sText).replace(m_sPart, sShortest)));
    }
    return size;
}

void TElidedCheckBox::resizeEvent(QResizeEvent* AEvent)
{
    QCheckBox::resizeEvent(AEvent);
    ShowFitted();
}

void TElidedCheckBox::changeEvent(QEvent* AEvent)
{
    QCheckBox::changeEvent(AEvent);
    if (AEvent->type() == QEvent::FontChange || AEvent->type() == QEvent::StyleChange)
        ShowFitted();
}

void TElidedCheckBox::ShowFitted()
{
    if (m_sPart.isEmpty()) {
        if (m_sText != text())
            setText(m_sText);
        return;
    }
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const int nRoom = style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, this).width();
    const QFontMetrics fm(font());
    const qsizetype nAt = m_sText.indexOf(m_sPart);
    const QString sBefore = m_sText.left(nAt);
    const QString sAfter = m_sText.mid(nAt + m_sPart.size());
    // The pieces measured apart can come to a pixel less than the caption measured whole: the part's
    // room shrinks until the whole caption fits.
    QString sPart;
    for (int nPartRoom = nRoom - fm.horizontalAdvance(sBefore + sAfter);; --nPartRoom) {
        sPart = fm.elidedText(m_sPart, Qt::ElideMiddle, nPartRoom);
        if (sPart.size() < kShortestPart + 1) {
            sPart = m_sPart.left(1) + QChar(0x2026) + m_sPart.right(1);
            break;
        }
        if (fm.horizontalAdvance(sBefore + sPart + sAfter) <= nRoom)
            break;
    }
    const QString sShown = sBefore + Literal(sPart) + sAfter;
    if (sShown != text())
        setText(sShown);
}
