#pragma once
// The pull-to-refresh header of the application's lists: while idle, one of sixty pictures by
// how far the list is pulled; while pulling and refreshing, three loading pictures in turn.

#include "platform/ui/RefreshGifHeader.h"

namespace common {

class MJChiBaoZiHeader : public ui::RefreshGifHeader {
  public:
    /// A header that runs the block when the user pulls far enough (or `beginRefreshing`).
    explicit MJChiBaoZiHeader(Block refreshingBlock);
    /// Loads the pictures of each state. Each state's are otherwise loaded when first needed:
    /// the loading pictures when the header first pulls far enough or refreshes, the sixty still
    /// ones when it is first pulled while idle.
    void prepare();
    UI_CLASS_NAME(MJChiBaoZiHeader)

  protected:
    void stateDidChange(ui::RefreshState previous) override;
    void pullingPercentDidChange() override;

  private:
    void prepareIdle();
    void prepareLoading();

    bool idleReady_ = false;
    bool loadingReady_ = false;
};

}  // namespace common
