/*
 * Opens a wave file in order: it measures the file's size, reads the RIFF header, reads the format
 * chunk, then finds the data chunk through Reset. Read then drains that chunk through the
 * multimedia file buffer. Any failing step closes the file through Fail, so a half-open file is
 * never kept.
 */
#include "mixer/pages/WaveFile.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr DWORD kPcmFormatBytes = 16; // a WAVEFORMATEX without its extra-size field
constexpr WORD kPcmTag = WAVE_FORMAT_PCM;

} // namespace

HRESULT CWaveFile::Open(LPCSTR fileName)
{
    // Closing first releases a file opened earlier and clears its format.
    Close();
    m_file = ::mmioOpenA(const_cast<LPSTR>(fileName), nullptr, MMIO_READ | MMIO_ALLOCBUF | MMIO_DENYWRITE);
    if (m_file == nullptr) {
        return E_FAIL;
    }
    // The file's size bounds every chunk: a chunk that claims more is damaged.
    m_fileSize = ::mmioSeek(m_file, 0, SEEK_END);
    // Seeking back to the start is needed because the RIFF descent reads the header at the current
    // position.
    if (m_fileSize < 0 || ::mmioSeek(m_file, 0, SEEK_SET) != 0) {
        return Fail(E_FAIL);
    }
    HRESULT result = ReadRiff();
    if (SUCCEEDED(result)) {
        result = ReadFormat();
    }
    if (SUCCEEDED(result)) {
        result = Reset();
    }
    return SUCCEEDED(result) ? S_OK : Fail(result);
}

HRESULT CWaveFile::ReadRiff()
{
    if (::mmioDescend(m_file, &m_riff, nullptr, 0) != MMSYSERR_NOERROR) {
        return E_FAIL;
    }
    if (m_riff.ckid != FOURCC_RIFF || m_riff.fccType != mmioFOURCC('W', 'A', 'V', 'E')) {
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CWaveFile::ReadFormat()
{
    MMCKINFO chunk = {};
    chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
    if (::mmioDescend(m_file, &chunk, &m_riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR ||
        chunk.cksize < kPcmFormatBytes) {
        return E_FAIL;
    }
    // The buffer is a full, zeroed WAVEFORMATEX, so a PCM format read with 16 bytes keeps cbSize
    // at 0.
    m_format.assign(sizeof(WAVEFORMATEX), 0);
    if (::mmioRead(m_file, reinterpret_cast<HPSTR>(m_format.data()), kPcmFormatBytes) != LONG(kPcmFormatBytes)) {
        return E_FAIL;
    }
    auto* const format = reinterpret_cast<WAVEFORMATEX*>(m_format.data());
    if (format->wFormatTag != kPcmTag) {
        // The extra size, then as many bytes, all inside the chunk.
        WORD extra = 0;
        // The chunk must hold the 18-byte header plus the extra bytes: with cksize 20, an extra
        // size of 2 passes and 3 fails.
        if (chunk.cksize < sizeof(WAVEFORMATEX) ||
            ::mmioRead(m_file, reinterpret_cast<HPSTR>(&extra), sizeof extra) != LONG(sizeof extra) ||
            extra > chunk.cksize - sizeof(WAVEFORMATEX)) {
            return E_FAIL;
        }
        m_format.resize(sizeof(WAVEFORMATEX) + extra);
        // The pointer is taken again because resize may move the storage.
        auto* const withExtra = reinterpret_cast<WAVEFORMATEX*>(m_format.data());
        withExtra->cbSize = extra;
        if (extra > 0 && ::mmioRead(m_file, reinterpret_cast<HPSTR>(m_format.data() + sizeof(WAVEFORMATEX)),
                                    extra) != LONG(extra)) {
            return E_FAIL;
        }
    }
    return ::mmioAscend(m_file, &chunk, 0) == MMSYSERR_NOERROR ? S_OK : E_FAIL;
}

HRESULT CWaveFile::Reset()
{
    if (m_file == nullptr) {
        return E_FAIL;
    }
    m_unread = 0;
    // The RIFF chunk's data starts with the WAVE form type, so skipping one FOURCC puts the search
    // at the first subchunk.
    if (::mmioSeek(m_file, static_cast<LONG>(m_riff.dwDataOffset + sizeof(FOURCC)), SEEK_SET) == -1) {
        return E_FAIL;
    }
    m_data = {};
    m_data.ckid = mmioFOURCC('d', 'a', 't', 'a');
    if (::mmioDescend(m_file, &m_data, &m_riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) {
        return E_FAIL;
    }
    // The check uses subtraction so the sum cannot overflow: a 1000-byte file with data at offset
    // 44 allows at most 956 bytes.
    if (m_data.dwDataOffset > static_cast<DWORD>(m_fileSize) ||
        m_data.cksize > static_cast<DWORD>(m_fileSize) - m_data.dwDataOffset) {
        return E_FAIL; // cut short: the chunk claims more than the file holds
    }
    m_unread = m_data.cksize;
    return S_OK;
}

DWORD CWaveFile::Read(DWORD count, BYTE* buffer)
{
    if (m_file == nullptr || buffer == nullptr) {
        return 0;
    }
    MMIOINFO info = {};
    if (::mmioGetInfo(m_file, &info, 0) != MMSYSERR_NOERROR) {
        return 0;
    }
    // Bounded by the unread count, so no read runs past the data chunk.
    const DWORD wanted = std::min(count, m_unread);
    DWORD copied = 0;
    while (copied < wanted) {
        if (info.pchNext == info.pchEndRead) {
            // An empty refill means the file holds fewer bytes than the chunk claimed.
            if (::mmioAdvance(m_file, &info, MMIO_READ) != MMSYSERR_NOERROR || info.pchNext == info.pchEndRead) {
                break; // the file ended early
            }
        }
        const DWORD step = std::min<DWORD>(wanted - copied, static_cast<DWORD>(info.pchEndRead - info.pchNext));
        std::memcpy(buffer + copied, info.pchNext, step);
        info.pchNext += step;
        copied += step;
    }
    ::mmioSetInfo(m_file, &info, 0);
    // Only the bytes actually copied are counted, so a file that ends early leaves the rest
    // counted as unread.
    m_unread -= copied;
    return copied;
}

void CWaveFile::Close()
{
    if (m_file != nullptr) {
        ::mmioClose(m_file, 0);
        m_file = nullptr;
    }
    m_format.clear();
    m_riff = {};
    m_data = {};
    m_unread = 0;
    m_fileSize = 0;
}

const WAVEFORMATEX* CWaveFile::Format() const
{
    return m_format.empty() ? nullptr : reinterpret_cast<const WAVEFORMATEX*>(m_format.data());
}

HRESULT CWaveFile::Fail(HRESULT result)
{
    Close();
    return result;
}
