/*
 * Builds the 7.1 board's playback strip page from the 7.1 dialog and group; its columns are that
 * board's line-map rows from 0, as many as PlaybackColumnCount gives.
 */
#include "mixer/pages/KRV5PagePlayback7_1.h"

#include "mixer/resources/Resource.h"

IMPLEMENT_DYNAMIC(CKRV5PagePlayback7_1, CKRV5StripPage)

CKRV5PagePlayback7_1::CKRV5PagePlayback7_1(krv5model::CMixerModel* model)
    : CKRV5StripPage(IDD_PAGE_PLAYBACK_7_1, IDC_PLAYBACK_GROUP, model)
{
}

std::vector<krv5pages::LineMapRow> CKRV5PagePlayback7_1::ColumnRows() const
{
    constexpr krv5pages::Board board = krv5pages::Board::SevenPointOne;
    return Rows(board, 0, krv5pages::PlaybackColumnCount(board));
}
