#pragma once

// The setters of a widget's or a kit model's properties share one shape: an unchanged value changes
// nothing; a new one is stored, then what depends on it follows (a repaint, a new layout, a notice).

// Stores AValue in VField when it differs, then runs AChanged; whether it differed.
template <class T, class U, class F> bool AssignChanged(T& VField, const U& AValue, F&& AChanged)
{
    if (VField == AValue)
        return false;
    VField = AValue;
    AChanged();
    return true;
}
