#pragma once

// A page host whose confirmations are on and answered from a queue (yes when it is empty), each
// question recorded with its flag.

#include "main_window/uPageHost.h"

#include <QString>

#include <deque>
#include <utility>
#include <vector>

class ConfirmingHost : public TDetachedPageHost
{
public:
    bool CanConfirm(TConfirmFlag) const override { return m_fConfirmsOn; }
    bool Confirm(const QString& AText, TConfirmFlag AFlag, QWidget*) override
    {
        m_aAsked.push_back({AText, AFlag});
        if (m_aAnswers.empty())
            return true;
        const bool f = m_aAnswers.front();
        m_aAnswers.pop_front();
        return f;
    }
    bool m_fConfirmsOn = true;
    std::deque<bool> m_aAnswers;
    std::vector<std::pair<QString, TConfirmFlag>> m_aAsked;
};
