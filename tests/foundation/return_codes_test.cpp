/*
 * Compares the text that ReturnCodeToText gives for a result code with fixed expectations: the
 * program's own codes, codes made from errno values and the generic ones. Raw numbers enter
 * through MakeHResult and errno values through HResultFromErrno, and both end in the same lookup.
 * The last test installs a translator in a Qt application object to see which texts pass through
 * translation, so it alone needs that object, and it takes the translator out again for its final
 * check.
 */
#include "foundation/uReturnCodes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

struct TCodeCase
{
    uint32_t nCode;
    const char* pszText;
};

TEST(ReturnCodes, OwnCodesHaveTheirTexts)
{
    const TCodeCase cases[] = {
        {0x80040101u, "There are not enough resources to complete the operation."},
        {0x80040102u, "WSAENETDOWN"},
        {0x80040103u, "Abnormal program exit code."},
        {0x80040200u, "Port name is not correct."},
        {0x80040201u, "Port not found"},
        {0x80040202u, "Port access denied"},
        {0x80040203u, "The attempt to connect was rejected"},
        {0x80040205u, "Port opening error"},
        {0x80040206u, "Setup port error"},
        {0x80040207u, "Port read/write error"},
        {0x80040208u, "Send timeout"},
        {0x80040209u, "No answer"},
        {0x8004020Au, "Bad answer"},
        {0x80040220u, "Unknown converter error"},
        {0x80040228u, "Controller not found"},
        {0x80040229u, "No connection with the converter"},
        {0x8004022Au, "Converter unsupport command"},
        {0x80040302u, "Controller nack"},
        {0x80040320u, "No connection with the controller"},
        {0x80040321u, "Incorrect event pointers"},
        {0x80040322u, "Incorrect email settings"},
        {0x80040323u, "Incorrect Telegram settings"},
        {0x80040324u, "Write validation: read data does not match recorded data"},
        {0x80040325u, "SmartCards error"},
        {0x80040326u, "The command is not supported in the current converter mode"},
        {0x80040327u, "Controller address is busy"},
        {0x80040328u, "Controller command not supported"},
        {0x80040338u, "Unknown keyword"},
        {0x80040339u, "Unexpected end of expression"},
        {0x8004033Au, "Unknown symbol"},
        {0x8004033Bu, "Expected '(' or '['"},
        {0x8004033Cu, "Expected ')' or ']'"},
        {0x8004033Du, "Bad suffix on number"},
        {0x8004033Eu, "Unexpected operator"},
        {0x80040402u, "Bootloader not started"},
        {0x80040403u, "Not found running firmware. Try restarting the device."},
        {0x80040404u, "Not suitable for this device model"},
        {0x80040405u, "Not suitable for this device number"},
        {0x80040406u, "Too large data firmware can be a mistake"},
        {0x80040407u, "Violated the sequence data"},
        {0x80040408u, "Compromise data integrity"},
        {0x80040409u, "Filesize does not match the request"},
        {0x8004040Au, "Another firmware error"},
        {0x8004040Bu, "Incorrect firmware image"},
    };
    for (const TCodeCase& c : cases)
        EXPECT_EQ(ReturnCodeToText(MakeHResult(c.nCode)), QString::fromLatin1(c.pszText)) << std::hex << c.nCode;
}

TEST(ReturnCodes, UnlistedOwnCodesGiveEmptyText)
{
    // These numbers lie next to listed ones: 0x80040204 falls in the gap between 0x80040203 and
    // 0x80040205, and 0x00040200 is 0x80040200 without its top bit, so a lookup that ignores the
    // failure bit would wrongly find a text.
    for (uint32_t nCode : {0x80040204u, 0x00040200u, 0x80040100u, 0x800404FFu})
        EXPECT_TRUE(ReturnCodeToText(MakeHResult(nCode)).isEmpty()) << std::hex << nCode;
}

TEST(ReturnCodes, SystemErrorsUseTheSystemMessageWithoutItsEnd)
{
    const HRESULT hr = HResultFromErrno(EACCES);
    // EACCES is 13 on Linux, so the code becomes 0x8007000D: the errno value sits in the low 16
    // bits under the Win32 facility.
    EXPECT_EQ(static_cast<uint32_t>(hr), 0x80070000u | EACCES);
    const QString sExpected = QString::fromLocal8Bit(std::strerror(EACCES));
    EXPECT_FALSE(sExpected.isEmpty());
    EXPECT_EQ(ReturnCodeToText(hr), sExpected);
    const QString sText = ReturnCodeToText(HResultFromErrno(ENOENT));
    ASSERT_FALSE(sText.isEmpty());
    // No full stop, blank or line end may remain at the end; characters up to 32 are blanks and
    // control characters.
    EXPECT_NE(sText.back(), QLatin1Char('.'));
    EXPECT_GT(sText.back().unicode(), 32);
}

TEST(ReturnCodes, GenericCodesAndUnknownSystemCodes)
{
    EXPECT_EQ(ReturnCodeToText(E_FAIL), QStringLiteral("Unspecified error"));
    EXPECT_EQ(ReturnCodeToText(E_ABORT), QStringLiteral("Operation aborted"));
    EXPECT_EQ(ReturnCodeToText(E_NOTIMPL), QStringLiteral("Not implemented"));
    // The C library still words a number it does not know, as "Unknown error 32767" in glibc; that
    // wording must not come through as a text.
    EXPECT_TRUE(ReturnCodeToText(HResultFromErrno(0x7FFF)).isEmpty());
    EXPECT_TRUE(ReturnCodeToText(MakeHResult(0x80AB1234u)).isEmpty());
    EXPECT_EQ(HResultFromErrno(0), S_OK);
}

TEST(ReturnCodes, FacilityAndFailureTests)
{
    EXPECT_EQ(HResultFacility(ZR_E_NOANSWER), FACILITY_ITF);
    EXPECT_EQ(HResultFacility(HResultFromErrno(EIO)), FACILITY_WIN32);
    EXPECT_TRUE(Failed(ZR_E_BADANSWER));
    EXPECT_TRUE(Succeeded(S_FALSE));
}

} // namespace

#include <QCoreApplication>
#include <QTranslator>

namespace {

// Stands in for a loaded language file.
class TMarkingTranslator : public QTranslator
{
public:
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        // A null string tells Qt that this translator has nothing for the text, so the lookup goes
        // on and ends at the source text.
        return QLatin1String(context) == QLatin1String("ReturnCodes")
                   ? QStringLiteral("<%1>").arg(QLatin1String(sourceText))
                   : QString();
    }
    // A QTranslator without a loaded file counts as empty, and installTranslator returns false for
    // an empty one, which would stop the test at its assertion.
    bool isEmpty() const override { return false; }
};

TEST(ReturnCodes, LanguageReplacesResourceTextsOnly)
{
    // Qt keeps references to argc and argv, so both must live as long as the application object.
    int argc = 1;
    char sArg0[] = "test";
    char* argv[] = {sArg0, nullptr};
    QCoreApplication app(argc, argv);
    TMarkingTranslator tr;
    ASSERT_TRUE(QCoreApplication::installTranslator(&tr));
    EXPECT_EQ(ReturnCodeToText(ZR_E_NOANSWER), QStringLiteral("<No answer>"));
    // These three texts stay as they are with the translator installed, so they must not be looked
    // up in the ReturnCodes context.
    EXPECT_EQ(ReturnCodeToText(ZR_E_SENDTIMEOUT), QStringLiteral("Send timeout"));
    EXPECT_EQ(ReturnCodeToText(ZR_E_WSAENETDOWN), QStringLiteral("WSAENETDOWN"));
    EXPECT_EQ(ReturnCodeToText(ZR_E_ABNORMALEXIT), QStringLiteral("Abnormal program exit code."));
    QCoreApplication::removeTranslator(&tr);
    EXPECT_EQ(ReturnCodeToText(ZR_E_NOANSWER), QStringLiteral("No answer"));
}

} // namespace
