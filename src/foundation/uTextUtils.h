#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

class QIODevice;
class QMimeData;

// Small text routines and the clipboard exchange of byte streams.

// Reads a decimal integer from single-byte text: blanks (code 32) are skipped, then a run of digits
// (no sign) is read as a 32-bit signed integer. AEndPos (a byte index) is left after the blanks, and
// after the digits when there are any, so the caller can continue reading there. False when no
// digit follows the blanks, at a zero byte, or when the number does not fit.
bool AnsiTryStrToInt(const char* AText, int ASize, int32_t& AValue, int& AEndPos);

// Runs of n zeros (21 down to 2) become the letter of code 69 + n ("Z" for 21 .. "G" for 2); meant
// for upper-case hexadecimal text, in which G to Z cannot occur. UnpackZeroRuns undoes it.
QString PackZeroRuns(const QString& AText);
QString UnpackZeroRuns(const QString& AText);

// True when the whole text is one e-mail address, optionally as a display name followed by the
// address in angle brackets. A line break anywhere (also at the end) makes it invalid.
bool IsValidEMail(const QString& AText);
// True when every comma-separated piece (blanks and control characters trimmed) is a valid
// address; false for empty text, an empty piece, or a comma at either end.
bool IsValidEMailList(const QString& AText);

// Multi-line descriptions are stored with lines ending in "\r\n"; a memo's plain text ends its lines in
// "\n" and takes a lone "\r" as a line break too. The text a memo shows of a stored one, and the stored
// form of a memo's text (every CR LF, lone CR and lone LF becomes CR LF).
QString MemoTextFromStored(const QString& AText);
QString MemoTextToStored(const QString& AText);
// The tables show a text up to its first line break and mark a text of several lines; a break is a CR
// or an LF, so that texts stored before every dialog stored CR LF are seen alike.
bool IsMultiLineText(QStringView AText);
QString FirstLineOf(const QString& AText);

// ---- Clipboard (needs a QGuiApplication; main thread only) ----
// AFormat is the MIME type the bytes are kept under (the clipboard formats the program registers).

// Puts the stream's bytes from its position to its end on the clipboard under AFormat. Without an
// open bracket the clipboard is emptied first; inside one, the formats are collected and placed
// together when the bracket closes.
void SaveStreamToClipboard(const QString& AFormat, QIODevice& AStream);
// Writes the clipboard's bytes of AFormat into the stream and sets its position to 0; false (and
// nothing written) when the format is not on the clipboard.
bool LoadStreamFromClipboard(const QString& AFormat, QIODevice& AStream);

// One opening of the clipboard around several writes: the first write empties the clipboard and
// every format written until the bracket closes stays on it. Brackets do not nest.
class TClipboardBracket
{
public:
    TClipboardBracket();
    ~TClipboardBracket();
    TClipboardBracket(const TClipboardBracket&) = delete;
    TClipboardBracket& operator=(const TClipboardBracket&) = delete;
};
