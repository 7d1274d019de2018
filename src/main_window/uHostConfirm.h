#pragma once

// The confirmations a page's window asks, for the key-number entry of a dialog over one of its pages.
// Main thread only.

#include "ui_kit/uKeyNumEntry.h"

class IPageHost;
class QWidget;

// The confirmations of AHost, over the dialog AParent: true to go on (also when one is switched off).
TKeyNumEntry::TConfirm HostKeyNumConfirm(IPageHost& AHost, QWidget* AParent);
