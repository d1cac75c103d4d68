// CKRV5PagePlayback7_1: the playback page of the 7.1 board: master, front, rear, center, LFE and back surround.
#pragma once

#include "mixer/pages/KRV5StripPage.h"

class CKRV5PagePlayback7_1 : public CKRV5StripPage {
    DECLARE_DYNAMIC(CKRV5PagePlayback7_1)
public:
    explicit CKRV5PagePlayback7_1(krv5model::CMixerModel* model);
    ~CKRV5PagePlayback7_1() override = default;

protected:
    std::vector<krv5pages::LineMapRow> ColumnRows() const override;
};
