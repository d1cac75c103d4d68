#include "mixer/pages/KRV5PageSources.h"

#include "mixer/pages/PageContext.h"
#include "mixer/resources/Resource.h"

IMPLEMENT_DYNAMIC(CKRV5PageSources, CKRV5StripPage)

CKRV5PageSources::CKRV5PageSources(krv5model::CMixerModel* model)
    : CKRV5StripPage(IDD_PAGE_SOURCES, IDC_SOURCES_GROUP, model)
{
}

std::vector<krv5pages::LineMapRow> CKRV5PageSources::ColumnRows() const
{
    // The six rows after the playback page's, whichever board the card is.
    const krv5pages::Board board = krv5pages::HostBoard();
    return Rows(board, krv5pages::PlaybackColumnCount(board), kMaxColumns);
}
