// CKRV5PagePlayback: the playback page of the 5.1 board: master, front, rear, center and LFE.
#pragma once

#include "mixer/pages/KRV5StripPage.h"

class CKRV5PagePlayback : public CKRV5StripPage {
    DECLARE_DYNAMIC(CKRV5PagePlayback)
public:
    explicit CKRV5PagePlayback(krv5model::CMixerModel* model);
    ~CKRV5PagePlayback() override = default;

protected:
    std::vector<krv5pages::LineMapRow> ColumnRows() const override;
};
