/*
 * Builds the 5.1 board's playback strip page from its dialog and group; its columns are that
 * board's line-map rows from 0, as many as PlaybackColumnCount gives.
 */
#include "mixer/pages/KRV5PagePlayback.h"

#include "mixer/resources/Resource.h"

IMPLEMENT_DYNAMIC(CKRV5PagePlayback, CKRV5StripPage)

CKRV5PagePlayback::CKRV5PagePlayback(krv5model::CMixerModel* model)
    : CKRV5StripPage(IDD_PAGE_PLAYBACK_5_1, IDC_PLAYBACK_GROUP, model)
{
}

std::vector<krv5pages::LineMapRow> CKRV5PagePlayback::ColumnRows() const
{
    constexpr krv5pages::Board board = krv5pages::Board::FivePointOne;
    return Rows(board, 0, krv5pages::PlaybackColumnCount(board));
}
