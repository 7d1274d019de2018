#pragma once

// The files of the controller configuration page: configuration files (INI text whose value BIN of
// section IMAGE holds the configuration block as packed hexadecimal text, and whose value Model of
// section CONFIG names the model it came from) and memory dumps (the raw bytes of one memory bank).
// Every file is replaced whole through WriteFileSafely, so a failed write leaves an earlier file as it
// was. Any thread.

#include "foundation/uAppTypes.h"

#include <QByteArray>
#include <QString>

// The block as upper-case hexadecimal digits in which every run of 2 to 21 "0" characters is one
// letter from "G" to "Z" (longer runs first: 22 zeros are "Z0", 45 are "ZZH").
QString PackCfgBin(const QByteArray& ABlock);
// The letters back to zeros, then pairs of hexadecimal digits (either case) to bytes up to the end or
// the first pair that is not two hexadecimal digits; a trailing single digit is dropped.
QByteArray UnpackCfgBin(const QString& AText);

// "Configuration files|*.q7n;*.o2w;*.q7w|All files (*.*)|*.*".
QString CtrCfgFileFilter();
// AFileName with AExt (".q7n") appended when its name has no extension.
QString WithDefaultExt(const QString& AFileName, const QString& AExt);

// Sets BIN of ABlock and, for a known model, Model (the model's display name) in the file, keeping
// whatever else it holds, and writes it back whole in UTF-8. Raises EFOpenError when an existing file
// cannot be read and EFCreateError when it cannot be written.
void WriteCtrCfgFile(const QString& AFileName, TCtrModel AModel, uint8_t AModelCode, const QByteArray& ABlock);
// The block of the file's BIN (empty for a missing file or value).
QByteArray ReadCtrCfgFile(const QString& AFileName);

// The proposed name of a dump: the documents folder, "/", the compact controller id and "_dump.bin".
QString CtrDumpFileName(const QString& ADocDir, uint32_t ACtrId);
// Replaces the file with AData (an empty file for no data). Raises EFCreateError.
void WriteCtrDumpFile(const QString& AFileName, const QByteArray& AData);
