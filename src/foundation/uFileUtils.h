#pragma once

#include <QString>

class QIODevice;
class QByteArray;

#include <cstdint>

// Program versions and file and folder names. Stateless; any thread.

// ---- Packed versions ----
// One byte per part: major in bits 0-7, minor 8-15, release 16-23, build 24-31. A low byte of 255
// marks the plain form: a build number in bits 8-31. 0 means no version. Parts keep their low 8 bits.

// The version of the running program for its own executable; 0 for any other file (Linux files
// carry no version resource).
uint32_t GetFileVersionPacked(const QString& AFileName);
// The running program's version.
uint32_t GetAppVersion();
// Empty for 0; the build number for the plain form; else the parts joined by "." up to the highest
// non-zero one (2.10.0.0 is "2.10", 0.0.0.1 is "0.0.0.1").
QString VersionToStr(uint32_t AVersion);
// Always true. A whole unsigned 32-bit integer text n gives n below 255, else the plain form of n;
// otherwise up to four "%d." parts are read and each is added shifted by 8 times its position (so a
// part above 255 spills into the next byte); nothing read gives 0.
bool TryStrToVersion(const QString& AText, uint32_t& AVersion);
// The build number of the plain form, else the major part.
uint32_t GetVersionMajor(uint32_t AVersion);
// Sign orders A against B: by GetVersionMajor, then (unless A is in the plain form) by minor,
// release and build as unsigned bytes.
int CompareVersions(uint32_t A, uint32_t B);

// ---- File and folder names (paths use "/") ----

// A name usable as a file name on any system: blanks and control characters trimmed from both
// ends, every control character and " * / : < > ? \ | replaced by "_", runs of "_" collapsed and
// "_" removed from both ends. With AMaxLength above 0 the part before the extension is cut so that
// the whole fits AMaxLength (an empty part becomes "_").
QString MakeSafeFileName(const QString& AName, int AMaxLength);
// APath resolved against ABase: APath when ABase is empty or APath is absolute, ABase when APath is
// empty, else ABase + "/" (unless it ends with one) + APath. Raises EArgumentException for a path
// holding a NUL character.
QString CombinePath(const QString& APath, const QString& ABase);
// The part of APath after ABase and one "/" when APath lies inside ABase (exact comparison, as the
// file system compares names); empty when APath is ABase; otherwise APath. ABase has no trailing "/".
QString ExtractRelativePathTo(const QString& APath, const QString& ABase);
// ABase when no file or folder has that name, else the first free one of ABase + ".2", ".3", ...
QString FreeFileName(const QString& ABase);
// The deepest folder of APath that exists: APath itself, else APath cut at its last "/" repeatedly;
// "/" when only the root exists; empty for a relative path of which nothing exists.
QString GetExistingDir(const QString& APath);
// APath without the "/" at its end ("/" itself stays).
QString WithoutTrailingSlash(QString APath);

// ---- Reading ----

// Reads ADevice to its end into VData, but no more than AMax bytes: false, with VData holding
// AMax + 1 bytes, when there is more. A read error ends the reading; the device reports it.
bool ReadAtMost(QIODevice& ADevice, qint64 AMax, QByteArray& VData);
