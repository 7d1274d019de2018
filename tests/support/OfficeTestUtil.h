#pragma once

// LibreOffice as the independent peer of the workbook tests: converts files in one headless run (it
// is slow to start) with a profile of its own, so that tests running side by side do not collide.

#include "foundation/uSheetTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

namespace OfficeTest {

inline QString SofficePath()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

// Converts every file of ASources into AOutDir with the filter of soffice --convert-to (and the input
// filter AInFilter when given); returns the run's output, empty on success (the caller asserts it).
inline QString ConvertAll(const QStringList& ASources, const QString& AFilter, const QString& AOutDir,
                          const QString& AInFilter = QString())
{
    if (SofficePath().isEmpty())
        return QStringLiteral("soffice is not installed (package libreoffice-calc-nogui)");
    QTemporaryDir profile;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args{QStringLiteral("--headless"),
                     QStringLiteral("--norestore"),
                     PrepareOfficeProfile(profile.path()),
                     QStringLiteral("--convert-to"),
                     AFilter,
                     QStringLiteral("--outdir"),
                     AOutDir};
    if (!AInFilter.isEmpty())
        args << QStringLiteral("--infilter=") + AInFilter;
    args += ASources;
    p.start(SofficePath(), args);
    // LibreOffice's first start on a busy machine can take long.
    if (!p.waitForFinished(300000))
        return QStringLiteral("soffice did not finish: ") + QString::fromLocal8Bit(p.readAll());
    if (p.exitCode() != 0)
        return QStringLiteral("soffice failed: ") + QString::fromLocal8Bit(p.readAll());
    return QString();
}

// The filter that reads UTF-8 CSV with commas and double quotes.
inline QString CsvUtf8InFilter()
{
    return QStringLiteral("CSV:44,34,76,1");
}

// The filter that writes UTF-8 CSV with commas and double quotes.
inline QString CsvUtf8Filter()
{
    return QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1");
}

// The file that ConvertAll made of ASource in AOutDir with the suffix.
inline QString Converted(const QString& ASource, const QString& AOutDir, const QString& ASuffix)
{
    return QDir(AOutDir).filePath(QFileInfo(ASource).completeBaseName() + QLatin1Char('.') + ASuffix);
}

// The rows of a UTF-8 CSV file written by LibreOffice (comma, double quotes, LF line ends), every
// row with all its fields; a line end inside quotes belongs to the field.
inline QList<QStringList> ReadCsvRows(const QString& APath)
{
    QFile f(APath);
    QList<QStringList> rows;
    if (!f.open(QIODevice::ReadOnly))
        return rows;
    const QString s = QString::fromUtf8(f.readAll());
    QStringList row;
    QString field;
    bool fQuoted = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar ch = s[i];
        if (fQuoted) {
            if (ch == u'"' && i + 1 < s.size() && s[i + 1] == u'"')
                field += s[++i];
            else if (ch == u'"')
                fQuoted = false;
            else
                field += ch;
        } else if (ch == u'"') {
            fQuoted = true;
        } else if (ch == u',') {
            row << field;
            field.clear();
        } else if (ch == u'\n' || ch == u'\r') {
            if (ch == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n')
                ++i;
            row << field;
            field.clear();
            rows << row;
            row.clear();
        } else {
            field += ch;
        }
    }
    if (!field.isEmpty() || !row.isEmpty()) {
        row << field;
        rows << row;
    }
    return rows;
}

} // namespace OfficeTest
