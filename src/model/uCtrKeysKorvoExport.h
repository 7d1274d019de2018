#pragma once

// A controller's keys exported into the external key database of the Korvo family (an InterBase or
// Firebird database with the table PEOPLE): one row per key, found by its card number; a row that
// holds other names is rewritten only when the operator agrees. Plain code: the progress and the
// question reach the caller through callbacks. Main thread only.

#include "model/uDbTypesCtrInfo.h"

#include <QString>

#include <cstdint>
#include <functional>

// The answers to "The key ... already exists. Rewrite?".
enum class TKorvoRewriteAnswer : uint8_t
{
    kraYes,
    kraNo,
    kraCancel,
    kraNoToAll,
    kraYesToAll
};
using TKorvoRewriteQuestion = std::function<TKorvoRewriteAnswer(const QString& AText)>;

// The card number the database keeps: byte 3 of the key number (the series) × 65536 + bytes 1-2 (the
// 16-bit number, least significant first); bytes 4-6 are not used.
int32_t KorvoCardNum(const TKeyNum& ANum);
// "sss,nnnnn": series and number.
QString KorvoCardText(int32_t ACardNum);
// Equal texts when the case of the letters A to Z is ignored (and of no other letter).
bool KorvoNamesEqual(const QString& A, const QString& B);

// The user the export attaches as.
inline constexpr const char* KorvoDbUser = "SYSDBA";

// Exports every key with a number into ADatabase ("host/port:path" on a server, or a file through
// the embedded engine), attached as SYSDBA with APassword and the character set WIN1251. Per key: the
// callback (index from 1, key count) may stop the export; the row of the card number is looked up
// in a read transaction rolled back after it; a row whose three names equal the holder's is left as
// it is; any other row is rewritten after AAsk answers Yes or Yes to All (No and No to All skip it,
// Cancel ends the export); the rewrite deletes that row and inserts the key's row in one write
// transaction. Names or descriptions that Windows-1251 cannot hold end the export with a message
// naming the key; so does a local database file that does not exist, naming the file. Raises on any error; rows committed before stay. False when stopped or cancelled.
bool ExportKeysToKorvoDb(TCtrInfo& ACtrI, const QString& ADatabase, const QString& APassword,
                         const TKeyProgressProc& ACallback, const TKorvoRewriteQuestion& AAsk);
