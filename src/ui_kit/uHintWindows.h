#pragma once

// Two hint windows that table pages choose for a cell hint: the comment hint shows a multi-line
// comment and colours the lines that begin with a tag of the current theme (better comments); the
// photo hint shows a text above a photo scaled to the hint's width. Main thread only.

#include "ui_kit/uHintWindow.h"

#include <QImage>

// The photo the next photo hint shows (a full file path); the page sets it right before the hint.
extern QString g_sPhotoHintFile;

class TCommentHint : public THintWindow
{
    Q_OBJECT
public:
    explicit TCommentHint(QWidget* AParent = nullptr);
    QRect CalcHintRect(int AMaxWidth, const QString& AHint) override;

    // The comment's lines: separated by CR, CR LF or LF.
    static QStringList SplitLines(const QString& AText);

protected:
    void paintEvent(QPaintEvent* AEvent) override;
};

class TPhotoHint : public THintWindow
{
    Q_OBJECT
public:
    explicit TPhotoHint(QWidget* AParent = nullptr);
    // Loads g_sPhotoHintFile; a file that is missing or no picture gives a text-only hint.
    QRect CalcHintRect(int AMaxWidth, const QString& AHint) override;

    bool HasPhoto() const { return !m_oPhoto.isNull(); }
    int ImageTop() const { return m_nImageTop; }

protected:
    void paintEvent(QPaintEvent* AEvent) override;

private:
    QImage m_oPhoto;
    int m_nImageTop = 0;
};
