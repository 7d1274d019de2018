#pragma once

#include <QString>
#include <cstdint>

// Result codes in the style of HRESULT: negative means failure. The program's own codes carry
// facility 4 (0x8004xxxx); system errors carry facility 7 with the system's error number (errno on
// this platform) in the low 16 bits, see HResultFromErrno.
using HRESULT = int32_t;

constexpr HRESULT MakeHResult(uint32_t nCode)
{
    return static_cast<HRESULT>(nCode);
}

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;

// The system's generic codes that the program passes around (same values as on Windows, so stored
// results stay comparable).
constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001u);
constexpr HRESULT E_NOINTERFACE = MakeHResult(0x80004002u);
constexpr HRESULT E_POINTER = MakeHResult(0x80004003u);
constexpr HRESULT E_ABORT = MakeHResult(0x80004004u);
constexpr HRESULT E_FAIL = MakeHResult(0x80004005u);
constexpr HRESULT E_UNEXPECTED = MakeHResult(0x8000FFFFu);
constexpr HRESULT E_PENDING = MakeHResult(0x8000000Au);
constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057u);

constexpr uint32_t FACILITY_ITF = 4;
constexpr uint32_t FACILITY_WIN32 = 7;

// General
constexpr HRESULT ZR_E_OUTOFRESOURCES = MakeHResult(0x80040101u);
constexpr HRESULT ZR_E_WSAENETDOWN = MakeHResult(0x80040102u);
constexpr HRESULT ZR_E_ABNORMALEXIT = MakeHResult(0x80040103u);
// Ports and converters
constexpr HRESULT ZR_E_BADPORTNAME = MakeHResult(0x80040200u);
constexpr HRESULT ZR_E_PORTNOTFOUND = MakeHResult(0x80040201u);
constexpr HRESULT ZR_E_PORTACCESSDENIED = MakeHResult(0x80040202u);
constexpr HRESULT ZR_E_CONNREFUSED = MakeHResult(0x80040203u);
constexpr HRESULT ZR_E_PORTOPEN = MakeHResult(0x80040205u);
constexpr HRESULT ZR_E_PORTSETUP = MakeHResult(0x80040206u);
constexpr HRESULT ZR_E_PORTIO = MakeHResult(0x80040207u);
constexpr HRESULT ZR_E_SENDTIMEOUT = MakeHResult(0x80040208u);
constexpr HRESULT ZR_E_NOANSWER = MakeHResult(0x80040209u);
constexpr HRESULT ZR_E_BADANSWER = MakeHResult(0x8004020Au);
constexpr HRESULT ZR_E_CVTERROR = MakeHResult(0x80040220u);
constexpr HRESULT ZR_E_CTRNOTFOUND = MakeHResult(0x80040228u);
constexpr HRESULT ZR_E_CVTNOTCONNECTED = MakeHResult(0x80040229u);
constexpr HRESULT ZR_E_CVTUNSUPPORTED = MakeHResult(0x8004022Au);
// Controllers, messaging, smart cards
constexpr HRESULT ZR_E_CTRNACK = MakeHResult(0x80040302u);
constexpr HRESULT ZR_E_CTRNOTCONNECTED = MakeHResult(0x80040320u);
constexpr HRESULT ZR_E_BADEVENTPTRS = MakeHResult(0x80040321u);
constexpr HRESULT ZR_E_BADEMAILSETTINGS = MakeHResult(0x80040322u);
constexpr HRESULT ZR_E_BADTGSETTINGS = MakeHResult(0x80040323u);
constexpr HRESULT ZR_E_WRITEVERIFY = MakeHResult(0x80040324u);
constexpr HRESULT ZR_E_SMARTCARD = MakeHResult(0x80040325u);
constexpr HRESULT ZR_E_CVTMODE = MakeHResult(0x80040326u);
constexpr HRESULT ZR_E_CTRADDRBUSY = MakeHResult(0x80040327u);
constexpr HRESULT ZR_E_CTRUNSUPPORTED = MakeHResult(0x80040328u);
// Expression parser
constexpr HRESULT ZR_E_PARSER_UNKNOWNNAME = MakeHResult(0x80040338u);
constexpr HRESULT ZR_E_PARSER_UNEXPECTEDEND = MakeHResult(0x80040339u);
constexpr HRESULT ZR_E_PARSER_UNKNOWNCHAR = MakeHResult(0x8004033Au);
constexpr HRESULT ZR_E_PARSER_EXPECTEDOPEN = MakeHResult(0x8004033Bu);
constexpr HRESULT ZR_E_PARSER_EXPECTEDCLOSE = MakeHResult(0x8004033Cu);
constexpr HRESULT ZR_E_PARSER_BADSUFFIX = MakeHResult(0x8004033Du);
constexpr HRESULT ZR_E_PARSER_UNEXPECTEDOP = MakeHResult(0x8004033Eu);
// Firmware update
constexpr HRESULT ZR_E_FW_NOBOOTLOADER = MakeHResult(0x80040402u);
constexpr HRESULT ZR_E_FW_NOTRUNNING = MakeHResult(0x80040403u);
constexpr HRESULT ZR_E_FW_WRONGMODEL = MakeHResult(0x80040404u);
constexpr HRESULT ZR_E_FW_WRONGNUMBER = MakeHResult(0x80040405u);
constexpr HRESULT ZR_E_FW_TOOLARGE = MakeHResult(0x80040406u);
constexpr HRESULT ZR_E_FW_SEQUENCE = MakeHResult(0x80040407u);
constexpr HRESULT ZR_E_FW_INTEGRITY = MakeHResult(0x80040408u);
constexpr HRESULT ZR_E_FW_SIZE = MakeHResult(0x80040409u);
constexpr HRESULT ZR_E_FW_OTHER = MakeHResult(0x8004040Au);
constexpr HRESULT ZR_E_FW_BADIMAGE = MakeHResult(0x8004040Bu);

constexpr bool Succeeded(HRESULT hr)
{
    return hr >= 0;
}
constexpr bool Failed(HRESULT hr)
{
    return hr < 0;
}
// Bits 16 to 28.
constexpr uint32_t HResultFacility(HRESULT hr)
{
    return (static_cast<uint32_t>(hr) >> 16) & 0x1FFF;
}

// A system error number (errno) as a failure code: 0x80070000 OR (nErr AND 0xFFFF); 0 stays 0.
constexpr HRESULT HResultFromErrno(int nErr)
{
    return nErr == 0 ? S_OK : MakeHResult(0x80070000u | (static_cast<uint32_t>(nErr) & 0xFFFFu));
}

// The text shown to the user for a result code. Codes of facility 4 come from the program's own
// table (translatable, except three fixed texts); unlisted facility-4 codes give empty text. Other
// codes give the system's message (strerror for facility 7, the standard texts of the generic codes
// above), with trailing control characters, blanks and full stops removed; empty when the system
// has none.
QString ReturnCodeToText(HRESULT nCode);
