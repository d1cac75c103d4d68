// CWaveFile: a RIFF wave file read through the multimedia file functions: its format
// and the bytes of its "data" chunk, from the start again whenever asked. A damaged
// file fails to open rather than reading beyond what it holds.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <cstdint>
#include <vector>

class CWaveFile {
public:
    CWaveFile() = default;
    ~CWaveFile() { Close(); }
    CWaveFile(const CWaveFile&) = delete;
    CWaveFile& operator=(const CWaveFile&) = delete;

    // S_OK, or a failure code with the file closed and no format kept.
    HRESULT Open(LPCSTR fileName);
    // Back to the first byte of the sound data.
    HRESULT Reset();
    // Copies up to count bytes of the sound data that were not read yet; the number copied.
    DWORD Read(DWORD count, BYTE* buffer);
    void Close();

    bool IsOpen() const { return m_file != nullptr; }
    // The format with its extra bytes (cbSize of them after the 18-byte header);
    // null while no file is open.
    const WAVEFORMATEX* Format() const;
    // The size of the sound data.
    DWORD DataSize() const { return m_data.cksize; }

private:
    HRESULT ReadRiff();
    HRESULT ReadFormat();
    HRESULT Fail(HRESULT result);

    HMMIO m_file = nullptr;
    std::vector<BYTE> m_format; // a WAVEFORMATEX and its extra bytes
    MMCKINFO m_riff = {};
    MMCKINFO m_data = {};
    DWORD m_unread = 0;
    LONG m_fileSize = 0;
};
