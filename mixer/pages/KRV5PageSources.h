// CKRV5PageSources: the input sources of the playback mix: wave, synth, aux, line, CD and mic, the six line-map rows after the board's playback rows.
#pragma once

#include "mixer/pages/KRV5StripPage.h"

class CKRV5PageSources : public CKRV5StripPage {
    DECLARE_DYNAMIC(CKRV5PageSources)
public:
    explicit CKRV5PageSources(krv5model::CMixerModel* model);
    ~CKRV5PageSources() override = default;

protected:
    std::vector<krv5pages::LineMapRow> ColumnRows() const override;
};
