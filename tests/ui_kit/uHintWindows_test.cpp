/*
 * Measures and grabs real hint windows to check their size and their painted pixels. A test calls
 * CalcHintRect for the text, passes the rectangle to ActivateHint and then reads colours from a
 * grab. The comment hint takes its tag colours from the application settings and the photo hint
 * its picture from a global file name, so the fixtures reset those globals after each test.
 */
#include "ui_kit/uHintWindows.h"

#include "foundation/uAppSettings.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

namespace {

class CommentHintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings.m_fBetterComments = true;
        TAppTheme* theme = settings.GetCurrentTheme();
        ASSERT_NE(theme, nullptr);
        TBetterCommentTag tag;
        tag.m_sTag = QStringLiteral("!");
        tag.m_nColor = 0x0000FF;   // red
        tag.m_nBkColor = 0x00FFFF; // yellow
        tag.m_nStyle = TFontStyles({TFontStyle::fsBold});
        theme->m_aBCTags = {tag};
        // The pointer refers to a member of the fixture, so TearDown clears it before the settings
        // are destroyed.
        g_pAppSettings = &settings;
    }
    void TearDown() override { g_pAppSettings = nullptr; }

    TAppSettings settings{false};
};

TEST_F(CommentHintTest, ATaggedLineShowsOnItsBand)
{
    TCommentHint hint;
    // Mixes two kinds of line end: \r\n counts as one break and a lone \r as another, which gives
    // three lines and not four.
    const QString text = QStringLiteral("!Important\r\nplain line\rlast");
    const QRect r = hint.CalcHintRect(1000, text);
    hint.ActivateHint(r, text);
    const QImage shot = hint.grab().toImage();
    const int lineHeight = hint.fontMetrics().height();
    // Somewhere in the first line's band, right of its text, the band's colour.
    EXPECT_EQ(shot.pixelColor(r.width() - 4, 2 + lineHeight / 2), QColor(255, 255, 0));
    // One line height further down the band must have ended, because the second line carries no
    // tag.
    EXPECT_NE(shot.pixelColor(r.width() - 4, 2 + lineHeight + lineHeight / 2), QColor(255, 255, 0));
    EXPECT_EQ(TCommentHint::SplitLines(text), QStringList({"!Important", "plain line", "last"}));

    QFont bold = hint.font();
    bold.setBold(true);
    // The tagged line is drawn bold, so it has to be measured bold too. The hint adds 6 pixels to
    // the widest line and 2 to the height of the three lines.
    const int widest = std::max({QFontMetrics(bold).horizontalAdvance(QStringLiteral("!Important")),
                                 hint.fontMetrics().horizontalAdvance(QStringLiteral("plain line")),
                                 hint.fontMetrics().horizontalAdvance(QStringLiteral("last"))});
    EXPECT_EQ(r, QRect(0, 0, widest + 6, 3 * lineHeight + 2));
}

TEST_F(CommentHintTest, WithoutBetterCommentsTagsChangeNothing)
{
    settings.m_fBetterComments = false;
    TCommentHint hint;
    const QString text = QStringLiteral("!Important");
    const QRect r = hint.CalcHintRect(1000, text);
    // With the option off the width comes from the regular font, though the theme still holds the
    // tag.
    EXPECT_EQ(r.width(), hint.fontMetrics().horizontalAdvance(text) + 6);
    hint.ActivateHint(r, text);
    EXPECT_NE(hint.grab().toImage().pixelColor(r.width() - 4, 2 + hint.fontMetrics().height() / 2),
              QColor(255, 255, 0));
}

TEST_F(CommentHintTest, ALongLineIsWrappedAtTheMaximumWidth)
{
    TCommentHint hint;
    const QString text = QStringLiteral("word ").repeated(40).trimmed();
    const QRect r = hint.CalcHintRect(200, text);
    // The limit of 200 applies to the text; the hint's 6 extra pixels come on top.
    EXPECT_LE(r.width(), 206);
    EXPECT_GT(r.height(), 3 * hint.fontMetrics().height());
}

class PhotoHintTest : public ::testing::Test
{
protected:
    void TearDown() override { g_sPhotoHintFile.clear(); }
    QTemporaryDir dir;
};

TEST_F(PhotoHintTest, APhotoIsScaledToTheHintWidthBelowTheText)
{
    QImage photo(400, 300, QImage::Format_RGB32);
    photo.fill(QColor(0, 128, 0));
    g_sPhotoHintFile = dir.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(photo.save(g_sPhotoHintFile));
    TPhotoHint hint;
    THintWindow plain;
    const QString text = QStringLiteral("Ann Smith");
    const QRect textOnly = plain.CalcHintRect(200, text);
    const QRect r = hint.CalcHintRect(200, text);
    ASSERT_TRUE(hint.HasPhoto());
    EXPECT_EQ(hint.ImageTop(), textOnly.height());
    EXPECT_EQ(r.width(), std::max(200, textOnly.width()));
    // The 400 by 300 photo is scaled to the width of 200, so its height becomes 300 * 200 / 400 =
    // 150, placed directly below the text.
    EXPECT_EQ(r.height(), textOnly.height() + 150);
    hint.ActivateHint(r, text);
    EXPECT_EQ(hint.grab().toImage().pixelColor(r.width() / 2, r.height() - 10), QColor(0, 128, 0));
    // A hint must not take the keyboard focus from the window it belongs to.
    EXPECT_TRUE(hint.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(hint.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
}

TEST_F(PhotoHintTest, AMissingOrBrokenPhotoGivesATextOnlyHint)
{
    THintWindow plain;
    const QString text = QStringLiteral("Ann Smith");
    // The first name has no file behind it; the second file exists but its content is no image.
    // Both must measure exactly like a plain hint.
    for (const QString& name : {QStringLiteral("missing.png"), QStringLiteral("broken.jpg")}) {
        g_sPhotoHintFile = dir.filePath(name);
        if (name == QStringLiteral("broken.jpg")) {
            QFile f(g_sPhotoHintFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("not a picture at all");
        }
        TPhotoHint hint;
        EXPECT_EQ(hint.CalcHintRect(200, text), plain.CalcHintRect(200, text)) << name.toStdString();
        EXPECT_FALSE(hint.HasPhoto());
        // Painting must also cope with the photo that could not be loaded.
        hint.ActivateHint(plain.CalcHintRect(200, text), text);
        EXPECT_FALSE(hint.grab().isNull());
    }
}

} // namespace
