#pragma once

// A completer's list of suggestions closes on a click outside it, and Qt drops that click where the
// platform replays none (X11, the offscreen platform): a click on "OK" while suggestions show would
// only close them. PassOnClicksOutsidePopup gives such a click to the widget under the mouse once the
// list has closed, when that widget is in the edit's own window. Main thread only.

class QCompleter;

void PassOnClicksOutsidePopup(QCompleter* ACompleter);
