#pragma once

// What a program that shows windows for a desktop test works on: the settings, the application object
// and a document on a database made in a folder, each published as the program's own while it lives.

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "storage/uDbDoc.h"

#include <QString>

#include <memory>

class TShowProgramDoc
{
public:
    explicit TShowProgramDoc(const QString& AFolder)
    {
        m_pSettings = std::make_unique<TAppSettings>(false);
        g_pAppSettings = m_pSettings.get();
        m_pApp = std::make_unique<TApp>(true);
        g_pApp = m_pApp.get();
        m_pDoc = std::make_unique<TDbDoc>();
        g_pDbDoc = m_pDoc.get();
        m_pDoc->SetFileName(AFolder + QStringLiteral("/Brelvapp_2.db"));
        m_pDoc->Open(true);
    }
    ~TShowProgramDoc()
    {
        m_pDoc->Close(false);
        m_pDoc.reset();
        g_pDbDoc = nullptr;
        m_pApp.reset();
        g_pApp = nullptr;
        m_pSettings.reset();
        g_pAppSettings = nullptr;
    }
    TShowProgramDoc(const TShowProgramDoc&) = delete;
    TShowProgramDoc& operator=(const TShowProgramDoc&) = delete;

    TDbDoc& Doc() { return *m_pDoc; }

private:
    std::unique_ptr<TAppSettings> m_pSettings;
    std::unique_ptr<TApp> m_pApp;
    std::unique_ptr<TDbDoc> m_pDoc;
};
