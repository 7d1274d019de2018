/*
 * Reads the texts that converters and proxies send: the information text, the answer to a UDP
 * search, the proxy's serial number list and its connection reply. The parsers set their outputs
 * to "unknown" values first and then fill in what they find, so a true result means the text had
 * the expected frame, not that each value was present. CvtInfoTextComplete tells when enough bytes
 * have arrived for ParseCvtInfoText, and MaskCvtInfoAuthKey hides the key in a text of the same
 * layout. Names are matched exactly, upper and lower case included.
 */
#include "uCvtTexts.h"

#include "foundation/Zyb.Application.h"
#include "foundation/uFileUtils.h"

#include <QStringList>

namespace {

constexpr char16_t CR = 0x0D;

// The long name is the one in the information text, the short name the one in the UDP answer, so
// each parser looks in its own column.
struct TModelName
{
    TCvtModel nModel;
    const char* sName;
    const char* sShortName; // nullptr: the model gives no short name
};

constexpr TModelName ModelNames[] = {
    {TCvtModel::CvtModelQ814Vosk, "Q814-Vosk", nullptr},
    {TCvtModel::CvtModelQ814IP, "Q814-IP", "Q814IP"},
    {TCvtModel::CvtModelQ814Web, "Q814-WEB", "Q814-WEB"},
    {TCvtModel::CvtModelQ7tWeb, "Q7T-WEB", "Q7T-WEB"},
    {TCvtModel::CvtModelOstrel2WiFi, "Ostrel-II WiFi", "O_II_WF"},
    {TCvtModel::CvtModelOstrel6WiFi, "Ostrel-VI WiFi", "O_VI_WF"},
    {TCvtModel::CvtModelQ7tWebBT, "Q7T-WEB_BT", "Q7T-WEB_BT"},
    {TCvtModel::CvtModelQ7tWiFi, "Q-7T WiFi", "Q7T_WF"},
    {TCvtModel::CvtModelOstrel2EhWeb, "Ostrel-II EH WEB", "O_II_EH_WEB"},
    {TCvtModel::CvtModelOstrel6EhWeb, "Ostrel-VI EH WEB", "O_VI_EH_WEB"},
    {TCvtModel::CvtModelQ7tWebMini, "Q-7T WEB mini", "Q7TWEB_MINI"},
    {TCvtModel::CvtModelOstrel6NfcWiFi, "Ostrel VI NFC WiFi", "O_VI_NFC_WF"},
};

// Accepts the ten ASCII digits alone, unlike QChar::isDigit, because ReadDecimal subtracts '0' to
// get a digit's value.
bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

// Reads the decimal digits from VPos on; VPos moves past them. True when there was at least one
// digit and the number fits a non-negative 32-bit value (longer numbers are read over, not taken).
bool ReadDecimal(const QString& S, qsizetype& VPos, int32_t& VValue)
{
    // On failure VValue is left alone, so a caller can set a default first, but VPos has still
    // moved past the digits read.
    const qsizetype nStart = VPos;
    int64_t n = 0;
    bool fFits = true;
    while (VPos < S.size() && IsDigit(S.at(VPos))) {
        // Once the number is too large the arithmetic stops, which keeps n from overflowing on a
        // long run of digits. 2147483648 is read to its end and then refused.
        if (fFits) {
            n = n * 10 + (S.at(VPos).unicode() - '0');
            fFits = n <= INT32_MAX;
        }
        ++VPos;
    }
    if (VPos == nStart || !fFits)
        return false;
    VValue = int32_t(n);
    return true;
}

// A text made only of decimal digits whose value is at most AMax.
bool TryDigitsToInt(const QString& S, int64_t AMax, int64_t& VValue)
{
    qsizetype p = 0;
    int32_t n = 0;
    // ReadDecimal stops at the first other character, so for "80a" p is 2 while the size is 3, and
    // the text is refused. Values above INT32_MAX fail whatever AMax allows.
    if (!ReadDecimal(S, p, n) || p != S.size() || n > AMax)
        return false;
    VValue = n;
    return true;
}

// The index of the first character from APos that is a carriage return, or the text's end.
qsizetype LineEnd(const QString& S, qsizetype APos)
{
    const qsizetype n = S.indexOf(QChar(CR), APos);
    return n < 0 ? S.size() : n;
}

} // namespace

TCvtModel CvtModelFromName(const QString& AName)
{
    for (const TModelName& m : ModelNames)
        if (AName == QLatin1String(m.sName))
            return m.nModel;
    return TCvtModel::CvtModelUndef;
}

TCvtModel CvtModelFromShortName(const QString& AName)
{
    // An empty name is normal here: a UDP answer that starts with "-SW:" has nothing in front of
    // the tag.
    if (AName.isEmpty())
        return TCvtModel::CvtModelUndef;
    for (const TModelName& m : ModelNames)
        if (m.sShortName != nullptr && AName == QLatin1String(m.sShortName))
            return m.nModel;
    return TCvtModel::CvtModelUndef;
}

TCvtMode CvtModeFromName(const QString& AName)
{
    if (AName == QLatin1String("Normal"))
        return TCvtMode::CvtModeNormal;
    if (AName == QLatin1String("Advanced"))
        return TCvtMode::CvtModeAdvanced;
    if (AName == QLatin1String("Test"))
        return TCvtMode::CvtModeTest;
    if (AName == QLatin1String("Accept"))
        return TCvtMode::CvtModeAccept;
    return TCvtMode::CvtModeUndef;
}

// Returns false if no serial number tag is found, or if a proxy's own line is not followed by a
// second one; VSn and the key may be set by then, while VInfoPos is not. A missing version, build
// date or mode keeps its default and the result is still true. Each search starts where the one
// before ended, so the parts must come in the order serial number, version, build, mode.
bool ParseCvtInfoText(const QString& AText, TCvtModel& VModel, int32_t& VSn, uint32_t& VFwVersion,
                      TDateTime& VFwBuild, TCvtMode& VMode, int32_t* VInfoPos, int64_t* VAuthKey)
{
    static const QString SnTag = QStringLiteral("S/N:");
    VModel = TCvtModel::CvtModelUndef;
    VSn = -1;
    VFwVersion = 0;
    VFwBuild = 0;
    VMode = TCvtMode::CvtModeUndef;
    if (VAuthKey != nullptr)
        *VAuthKey = -1;

    const qsizetype nFirst = AText.indexOf(SnTag);
    if (nFirst < 0)
        return false;
    qsizetype p = nFirst + SnTag.size();
    ReadDecimal(AText, p, VSn);

    // The anchor is the tag that belongs to the converter's text. It is the first one, unless a
    // comma after the number shows that this was the proxy's line.
    qsizetype nAnchor = nFirst;
    if (p < AText.size() && AText.at(p) == QLatin1Char(',')) {
        // A proxy converter's own line: its serial number, ",Mode:...", and its key after the next comma.
        ++p;
        const qsizetype nMode = AText.indexOf(QLatin1String("Mode:"), p);
        if (nMode >= 0) {
            // The mode's name is skipped without being used. A carriage return before the next
            // comma means that the line has no key.
            p = nMode + 5;
            while (p < AText.size() && AText.at(p) != QLatin1Char(',') && AText.at(p) != QChar(CR))
                ++p;
            if (p < AText.size() && AText.at(p) == QLatin1Char(',')) {
                const qsizetype nEnd = LineEnd(AText, p + 1);
                int64_t nKey = 0;
                // The prefix '$' makes the conversion read the key as hexadecimal: in
                // "S/N:7,Mode:Normal,1A2B" the key is 0x1A2B. A key that cannot be read leaves -1.
                if (VAuthKey != nullptr && TryStrToInt64(QLatin1Char('$') + AText.mid(p + 1, nEnd - p - 1), nKey))
                    *VAuthKey = nKey;
                p = nEnd;
            }
        }
        nAnchor = AText.indexOf(SnTag, p);
        if (nAnchor < 0)
            return false;
    }

    // Without a line feed before the tag lastIndexOf gives -1, and adding one makes the line start
    // at 0.
    qsizetype nLineStart = AText.lastIndexOf(QLatin1Char('\n'), nAnchor) + 1;
    // An error report of a converter in advanced mode may arrive ahead of the text.
    if (AText.mid(nLineStart, 3) == QLatin1String("\x02HJ"))
        nLineStart += 3;
    if (VInfoPos != nullptr)
        *VInfoPos = int32_t(nLineStart);

    // The extra -1 leaves out the character between the name and the tag: "Q814-IP converter
    // S/N:5" has the tag at 18 and gives 17 characters, which lose the suffix below and become
    // "Q814-IP". The lower limit of 0 is needed because mid takes a length of -1 as the whole rest
    // of the text.
    QString sModel = AText.mid(nLineStart, std::max<qsizetype>(0, nAnchor - nLineStart - 1));
    if (!sModel.isEmpty()) {
        static const QString Suffix = QStringLiteral(" converter");
        if (sModel.size() > Suffix.size() && sModel.endsWith(Suffix))
            sModel.chop(Suffix.size());
        VModel = CvtModelFromName(sModel);
    }

    p = nAnchor + SnTag.size();
    // A number from the proxy's line has priority, and the one in the text is used if that could
    // not be read.
    if (VSn == -1)
        ReadDecimal(AText, p, VSn);

    const qsizetype nVersion = AText.indexOf(QLatin1String("Version "), p);
    if (nVersion >= 0) {
        p = nVersion + 8;
        const qsizetype nStart = p;
        while (p < AText.size() && AText.at(p) != QLatin1Char(' ') && AText.at(p) != QChar(CR))
            ++p;
        TryStrToVersion(AText.mid(nStart, p - nStart), VFwVersion);
    }

    const qsizetype nBuild = AText.indexOf(QLatin1String("build "), p);
    if (nBuild >= 0) {
        p = nBuild + 6;
        const qsizetype nEnd = LineEnd(AText, p);
        // In "build 123 Jan 5 2020" this steps over "123 " so that ParseCompileDate starts at the
        // month. Text that starts with a letter is passed on as it is.
        if (p < nEnd && IsDigit(AText.at(p))) {
            // A build number may stand ahead of the date.
            while (p < nEnd && IsDigit(AText.at(p)))
                ++p;
            if (p < nEnd && AText.at(p) == QLatin1Char(' '))
                ++p;
        }
        if (p < nEnd) {
            // Parsed into a local value so that a date that cannot be read leaves VFwBuild at 0.
            TDateTime dt = 0;
            if (ParseCompileDate(AText.mid(p, nEnd - p), dt))
                VFwBuild = dt;
        }
        p = nEnd;
    }

    const qsizetype nMode = AText.indexOf(QLatin1String("Current mode "), p);
    if (nMode >= 0) {
        p = nMode + 13;
        // Steps over any punctuation in front of the name, so "Current mode - Advanced" works too.
        // The name runs to the end of the line, and any extra character there makes the mode
        // undefined.
        while (p < AText.size() && !IsLetter(AText.at(p)))
            ++p;
        VMode = CvtModeFromName(AText.mid(p, LineEnd(AText, p) - p));
    }
    return true;
}

// Replaces the key's characters one for one, so the length and all other positions stay the same.
// In "S/N:7,Mode:Normal,1A2B" the last four become asterisks. All serial number tags are checked,
// and those not followed by a comma and "Mode:" are left as they are.
QByteArray MaskCvtInfoAuthKey(const QByteArray& AText)
{
    QByteArray r = AText;
    for (qsizetype p = r.indexOf("S/N:"); p >= 0; p = r.indexOf("S/N:", p + 1)) {
        qsizetype q = p + 4;
        while (q < r.size() && r.at(q) >= '0' && r.at(q) <= '9')
            ++q;
        // The bounds test must come before at(q). The mid call needs none, since near the end it
        // gives a shorter piece that simply does not match.
        if (q >= r.size() || r.at(q) != ',' || r.mid(q + 1, 5) != "Mode:")
            continue;
        for (q += 6; q < r.size() && r.at(q) != ',' && r.at(q) != '\r' && r.at(q) != '\n'; ++q) {
        }
        if (q >= r.size() || r.at(q) != ',')
            continue;
        for (++q; q < r.size() && r.at(q) != '\r' && r.at(q) != '\n'; ++q)
            r[q] = '*';
    }
    return r;
}

// The mode line is the last part that ParseCvtInfoText reads, so the text is complete once that
// line has its carriage return. Without waiting for it, a name cut to "Adv" would be taken as an
// undefined mode.
bool CvtInfoTextComplete(const uint8_t* AData, int32_t ACount)
{
    static constexpr char Tag[] = "Current mode";
    constexpr int32_t TagLen = sizeof(Tag) - 1;
    if (AData == nullptr)
        return false;
    // Wraps the bytes without copying them, so AData must stay valid and unchanged during the
    // call.
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(AData), ACount);
    const qsizetype p = data.indexOf(Tag);
    return p >= 0 && data.indexOf(char(CR), p + TagLen) >= 0;
}

bool CvtInfoTextComplete(const TByteBuffer& ABuffer)
{
    return CvtInfoTextComplete(ABuffer.Data(), ABuffer.Size());
}

// Expects a text such as "Q814IP-SW:3.5 SN1234 L1_Port:1000 Lock:0". It returns false without the
// "-SW:" tag, the "SN" or a blank after the serial number, and the model and version may already
// be set then. An unknown model or an unreadable serial number does not make it fail.
bool ParseUdpCvtAnswer(const QString& AText, TCvtModel& VModel, int32_t& VSn, uint32_t& VFwVersion,
                       uint16_t& VPort1, uint16_t& VPort2, QString& VPort1Conn, QString& VPort2Conn,
                       int32_t& VLockState)
{
    VModel = TCvtModel::CvtModelUndef;
    VSn = -1;
    VFwVersion = 0;
    VPort1 = 0;
    VPort2 = 0;
    VPort1Conn.clear();
    VPort2Conn.clear();
    VLockState = -1;

    const qsizetype nSw = AText.indexOf(QLatin1String("-SW:"));
    if (nSw < 0)
        return false;
    const QString sName = AText.left(nSw);
    // The whole name is tried first because short names can contain a hyphen: "Q814-WEB" cut at
    // once would become "Q814" and match nothing. The part before the first hyphen is tried when
    // the whole is unknown.
    VModel = CvtModelFromShortName(sName);
    if (VModel == TCvtModel::CvtModelUndef && sName.contains(QLatin1Char('-')))
        VModel = CvtModelFromShortName(sName.left(sName.indexOf(QLatin1Char('-'))));

    qsizetype p = nSw + 4;
    qsizetype nEnd = AText.indexOf(QLatin1Char(' '), p);
    if (nEnd < 0)
        nEnd = AText.size();
    TryStrToVersion(AText.mid(p, nEnd - p), VFwVersion);
    p = nEnd;

    const qsizetype nSn = AText.indexOf(QLatin1String("SN"), p);
    if (nSn < 0)
        return false;
    const qsizetype nBlank = AText.indexOf(QLatin1Char(' '), nSn + 2);
    if (nBlank < 0)
        return false;
    int64_t n = 0;
    if (TryDigitsToInt(AText.mid(nSn + 2, nBlank - nSn - 2), INT32_MAX, n))
        VSn = int32_t(n);

    const QStringList fields = AText.mid(nBlank + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& sField : fields) {
        // The first colon splits the field, so a value may contain more of them:
        // "L1_Conn:host:1000" gives "host:1000". Fields without a colon or with an unknown key are
        // ignored, and a repeated key replaces the earlier value if the new one is valid.
        const qsizetype nColon = sField.indexOf(QLatin1Char(':'));
        if (nColon < 0)
            continue;
        const QString sKey = sField.left(nColon);
        const QString sValue = sField.mid(nColon + 1);
        if (sKey == QLatin1String("L1_Port") || sKey == QLatin1String("L2_Port")) {
            // A value that is not a port number leaves the port at 0.
            if (TryDigitsToInt(sValue, 0xFFFF, n))
                (sKey.at(1) == QLatin1Char('1') ? VPort1 : VPort2) = uint16_t(n);
        } else if (sKey == QLatin1String("L1_Conn")) {
            VPort1Conn = sValue;
        } else if (sKey == QLatin1String("L2_Conn")) {
            VPort2Conn = sValue;
        } else if (sKey == QLatin1String("Lock")) {
            if (TryDigitsToInt(sValue, INT32_MAX, n))
                VLockState = int32_t(n);
        }
    }
    return true;
}

// The first word is skipped and the rest read as hexadecimal numbers, so "X 1F 2A" gives 31 and
// 42. The list is emptied even when the result is false, and a true result may come with an empty
// list.
bool ParseProxySnList(const QString& AText, std::vector<uint32_t>& VList)
{
    VList.clear();
    const qsizetype nBlank = AText.indexOf(QLatin1Char(' '));
    if (nBlank < 0)
        return false;
    const QStringList fields = AText.mid(nBlank + 1).split(QLatin1Char(' '));
    for (const QString& sField : fields) {
        uint32_t n = 0;
        // The size test must come first, since two blanks in a row give an empty field that has no
        // character 0. Requiring a hex digit there skips fields such as "-5" before the conversion
        // sees them.
        if (!sField.isEmpty() && IsHexDigit(sField.at(0)) && TryStrToUInt32(QLatin1Char('$') + sField, n))
            VList.push_back(n);
    }
    return true;
}

// The return value tells whether the reply was recognised, and VResult whether the connection was
// granted, so callers must test both. VResult is left unchanged for an unknown reply, and the
// match covers the whole text, so a trailing line end makes it unknown.
bool ParseProxyConnReply(const QByteArray& AText, HRESULT& VResult)
{
    if (AText == "OK")
        VResult = S_OK;
    else if (AText == "BUSY")
        VResult = ZR_E_PORTACCESSDENIED;
    else if (AText == "NONE")
        VResult = ZR_E_PORTNOTFOUND;
    else
        return false;
    return true;
}

bool ParseCtrBuildDate(const QString& AText, TDateTime& VDate)
{
    const qsizetype nBuild = AText.indexOf(QLatin1String("build "));
    if (nBuild < 0)
        return false;
    qsizetype p = nBuild + 6;
    // Goes to the first letter, the start of the month's name, and so passes over a build number
    // ahead of the date. If there is no letter, sDate is empty and the result is false.
    while (p < AText.size() && !IsLetter(AText.at(p)))
        ++p;
    const QString sDate = AText.mid(p, LineEnd(AText, p) - p);
    return !sDate.isEmpty() && ParseCompileDate(sDate, VDate);
}
