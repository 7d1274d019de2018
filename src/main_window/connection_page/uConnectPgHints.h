#pragma once

// The comment hint over the description cells of the connection page's tables: the whole description
// of a converter, controller or group, shown while the mouse is on the cell's description mark. Other
// cells keep the list's own hint. Main thread only.

class TListView;
class TDevViewData;
class TCtrViewData;

void BindDevCommentHints(TListView& AList, TDevViewData& AData);
void BindCtrCommentHints(TListView& AList, TCtrViewData& AData);
