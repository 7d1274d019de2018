#pragma once

// The settings file that a program or window started next reads, changed as the settings dialog would
// have saved it: the values already in the file kept, AChange applied.

#include "foundation/uAppSettings.h"

#include <QFile>
#include <QString>

#include <functional>

inline void SaveSettingsFile(const QString& AFileName, const std::function<void(TAppSettings&)>& AChange)
{
    TAppSettings oSettings(false);
    oSettings.SetFileName(AFileName);
    if (QFile::exists(AFileName))
        oSettings.Load();
    AChange(oSettings);
    oSettings.Save();
}
