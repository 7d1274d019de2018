#pragma once

// A check box whose caption holds a part that may be shortened, such as a file's path: when the box
// has less room than its whole caption needs, that part loses characters in its middle ("...") until
// the caption fits, and the box's tool tip shows the part whole. The box asks its layout for room for
// the whole caption but makes do with the caption's other text and a short middle.

#include <QCheckBox>

class TElidedCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    using QCheckBox::QCheckBox;

    // The caption AText, of which the first occurrence of APart (shown as plain text: an ampersand
    // in it marks no mnemonic) is shortened when the box is narrow; an empty APart or one AText does not hold
    // leaves the caption whole and the tool tip empty.
    void SetElidedText(const QString& AText, const QString& APart);
    // The caption as it was set, whatever is shown.
    QString FullText() const { return m_sText; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;

private:
    // The box's width with room for the text ACaption (without mnemonics).
    int WidthFor(const QString& ACaption) const;
    // The caption with APart shortened in its middle to fit the room the box has.
    void ShowFitted();

    QString m_sText;
    QString m_sPart;
};
