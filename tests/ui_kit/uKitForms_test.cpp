// The forms' adapters to the settings: place and size kept and given back, the dialog font.

#include "ui_kit/uKitForms.h"

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "support/LiveSettings.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

class KitForms : public ::testing::Test
{
protected:
    TLiveSettings m_oLive;
    TAppSettings& m_oSettings = m_oLive.m_oSettings;
};

TEST_F(KitForms, PlaceAndSizeComeBackInTheNextWindow)
{
    QPoint wndPos;
    {
        QWidget wnd(nullptr, Qt::Window);
        wnd.setMinimumSize(200, 100);
        wnd.setGeometry(120, 80, 430, 260);
        wnd.show();
        wndPos = wnd.pos(); // the frame's corner
        SaveFormState(&wnd, TSavePosWin::spwNotifications);
    }
    QWidget again(nullptr, Qt::Window);
    again.setMinimumSize(200, 100);
    again.resize(300, 150);
    RestoreFormState(&again, TSavePosWin::spwNotifications);
    EXPECT_FALSE(again.isVisible()); // placed, not shown
    EXPECT_EQ(again.pos(), wndPos);
    EXPECT_EQ(again.size(), QSize(430, 260));
    again.show();
    EXPECT_EQ(again.geometry(), QRect(120, 80, 430, 260)); // the same window again, not grown by its frame

    // A window of fixed size keeps its size.
    QWidget fixed(nullptr, Qt::Window);
    fixed.setFixedSize(300, 150);
    RestoreFormState(&fixed, TSavePosWin::spwNotifications);
    EXPECT_EQ(fixed.size(), QSize(300, 150));
    EXPECT_EQ(fixed.pos(), wndPos);
}

TEST_F(KitForms, WithoutSettingsNothingHappens)
{
    g_pAppSettings = nullptr;
    QWidget wnd(nullptr, Qt::Window);
    wnd.setGeometry(10, 20, 300, 200);
    SaveFormState(&wnd, TSavePosWin::spwNotifications);
    RestoreFormState(&wnd, TSavePosWin::spwNotifications);
    ApplyDialogFont(&wnd);
    EXPECT_EQ(wnd.geometry(), QRect(10, 20, 300, 200));
}

TEST_F(KitForms, DialogFontFromTheThemeScalesTheWindow)
{
    TAppThemeFonts fonts;
    fonts[TAppFontElementId::afeDialogs] = {QStringLiteral("Serif"), 16};
    m_oSettings.SetFonts(fonts);
    QWidget dlg(nullptr, Qt::Window);
    QFont font = dlg.font();
    font.setPointSize(8);
    dlg.setFont(font);
    dlg.resize(200, 100);
    ApplyDialogFont(&dlg);
    EXPECT_EQ(dlg.font().family(), QStringLiteral("Serif"));
    EXPECT_EQ(dlg.font().pointSize(), 16);
    EXPECT_GT(dlg.width(), 300); // twice the font, about twice the window
    EXPECT_GT(dlg.height(), 150);
}

} // namespace
