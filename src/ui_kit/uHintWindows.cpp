/*
 * Sizes and paints the comment hint and the photo hint. Each is measured in CalcHintRect and
 * painted later: the comment hint splits its text and looks up its tags anew in both steps, while
 * the photo hint keeps the loaded image and its top edge in between. The photo is read during
 * measuring, so g_sPhotoHintFile has to be set before that.
 */
#include "ui_kit/uHintWindows.h"

#include "foundation/uAppSettings.h"
#include "ui_kit/uKitLook.h"

#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>

QString g_sPhotoHintFile;

namespace {

// The first tag of the current theme that begins ALine; null without better comments.
const TBetterCommentTag* FindLineTag(const QString& ALine)
{
    if (!g_pAppSettings || !g_pAppSettings->m_fBetterComments)
        return nullptr;
    // The returned tag points into this theme's own list, so it is for use at once and not for
    // keeping.
    const TAppTheme* theme = g_pAppSettings->GetCurrentTheme();
    if (!theme)
        return nullptr;
    // List order decides: with "!" before "!!", a line starting with "!!" takes the style of "!".
    // Empty tags are skipped because they would match every line.
    for (const TBetterCommentTag& tag : theme->m_aBCTags)
        if (!tag.m_sTag.isEmpty() && ALine.startsWith(tag.m_sTag))
            return &tag;
    return nullptr;
}

QFont StyledFont(QFont AFont, const TFontStyles& AStyle)
{
    AFont.setBold(AStyle.Contains(TFontStyle::fsBold));
    AFont.setItalic(AStyle.Contains(TFontStyle::fsItalic));
    AFont.setUnderline(AStyle.Contains(TFontStyle::fsUnderline));
    AFont.setStrikeOut(AStyle.Contains(TFontStyle::fsStrikeOut));
    return AFont;
}

void PaintHintBackground(QWidget* AHint, QPainter& APainter)
{
    APainter.fillRect(AHint->rect(), AHint->palette().color(QPalette::ToolTipBase));
    APainter.setPen(AHint->palette().color(QPalette::ToolTipText));
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so the
    // rectangle is shrunk to keep the right and bottom edges visible.
    APainter.drawRect(AHint->rect().adjusted(0, 0, -1, -1));
}

constexpr int c_nTextFlags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;

} // namespace

// ---- TCommentHint ----

TCommentHint::TCommentHint(QWidget* AParent) : THintWindow(AParent) {}

QStringList TCommentHint::SplitLines(const QString& AText)
{
    // CR LF matches as one separator, so "a\r\nb" gives two lines and not three.
    static const QRegularExpression separator(QStringLiteral("\r\n?|\n"));
    return AText.split(separator);
}

QRect TCommentHint::CalcHintRect(int AMaxWidth, const QString& AHint)
{
    int widest = 0;
    int total = 0;
    for (const QString& line : SplitLines(AHint)) {
        const TBetterCommentTag* tag = FindLineTag(line);
        const QFontMetrics fm(tag ? StyledFont(font(), tag->m_nStyle) : font());
        widest = std::max(widest, fm.horizontalAdvance(line));
        total += fm.height();
        // One line that is too wide makes these sums useless, since the whole text is then
        // measured again with wrapping.
        if (widest > AMaxWidth)
            break;
    }
    QRect r(0, 0, widest, total);
    if (widest > AMaxWidth)
        r = fontMetrics().boundingRect(QRect(0, 0, AMaxWidth, 1 << 16), c_nTextFlags, AHint);
    return QRect(0, 0, r.width() + 6, r.height() + 2);
}

void TCommentHint::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    PaintHintBackground(this, p);
    const QColor textColor = palette().color(QPalette::ToolTipText);
    int top = 2;
    const int width = std::max(this->width() - 4, 1);
    const QStringList lines = SplitLines(text());
    for (int i = 0; i < lines.size() && top < height(); ++i) {
        const QString& line = lines[i];
        const TBetterCommentTag* tag = FindLineTag(line);
        const QFont lineFont = tag ? StyledFont(font(), tag->m_nStyle) : font();
        p.setFont(lineFont);
        const QRect bounds = QFontMetrics(lineFont).boundingRect(QRect(2, top, width, 1 << 16), c_nTextFlags, line);
        // The font's height is the least a line gets, so an empty line still takes up its row.
        const QRect lineRect(2, top, width, std::max(bounds.height(), QFontMetrics(lineFont).height()));
        QColor color = textColor;
        if (tag) {
            const QColor tagColor = TColorToQColor(tag->m_nColor);
            // An invalid tag colour keeps the normal text colour, and an invalid background paints
            // none.
            if (tagColor.isValid())
                color = tagColor;
            const QColor background = TColorToQColor(tag->m_nBkColor);
            if (background.isValid())
                p.fillRect(lineRect, background);
        }
        p.setPen(color);
        p.drawText(lineRect, c_nTextFlags, line);
        top += lineRect.height();
    }
}

// ---- TPhotoHint ----

TPhotoHint::TPhotoHint(QWidget* AParent) : THintWindow(AParent)
{
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    resize(100, 100);
}

QRect TPhotoHint::CalcHintRect(int AMaxWidth, const QString& AHint)
{
    QImageReader reader(g_sPhotoHintFile);
    // A failed read gives a null image, which also clears the photo of the hint before.
    m_oPhoto = reader.read();
    QRect r = THintWindow::CalcHintRect(AMaxWidth, AHint);
    if (m_oPhoto.isNull() || m_oPhoto.width() <= 0)
        return r;
    m_nImageTop = r.height();
    // The photo is shrunk to the limit but not enlarged: with a limit of 300, a 600 x 400 photo
    // adds 300 * 400 / 600 = 200 to the height.
    const int w = std::min(AMaxWidth, m_oPhoto.width());
    r.setWidth(std::max(w, r.width()));
    r.setHeight(r.height() + w * m_oPhoto.height() / m_oPhoto.width());
    return r;
}

void TPhotoHint::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    PaintHintBackground(this, p);
    p.setPen(palette().color(QPalette::ToolTipText));
    // m_nImageTop keeps its old value when no photo was loaded, so the image is tested first.
    const int textBottom = m_oPhoto.isNull() ? height() : m_nImageTop;
    p.drawText(QRect(2, 2, std::max(width() - 4, 1), std::max(textBottom - 2, 1)), c_nTextFlags, text());
    if (m_oPhoto.isNull() || m_oPhoto.height() <= 0)
        return;
    QRect photo(0, m_nImageTop, width(), height() - m_nImageTop);
    // The width follows from the height left below the text: 600 * 200 / 400 = 300. Where a longer
    // text made the window wider than that, the photo is centred.
    const int photoWidth = m_oPhoto.width() * photo.height() / m_oPhoto.height();
    if (photoWidth < photo.width())
        photo = QRect(photo.x() + (photo.width() - photoWidth) / 2, photo.y(), photoWidth, photo.height());
    p.drawImage(photo, m_oPhoto);
}
