#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pemora::sim {

// The ATmega3208's serial bootloader as avrdude's "arduino" programmer sees it: STK500 version 1
// commands in, INSYNC ... OK answers out, and a 32 KiB flash that starts erased.
class Stk500Bootloader {
public:
    static constexpr std::size_t flashSize = 32 * 1024;
    static constexpr std::array<std::uint8_t, 3> signature{0x1e, 0x95, 0x30};

    enum class Event { None, LeftProgramming, PageWritten, PageRead };

    struct Reply {
        std::vector<std::uint8_t> bytes;
        Event event = Event::None;
    };

    // Takes the bytes the host sent, returns the answers to every command completed by them.
    // A command split over several calls is answered once its last byte has arrived.
    std::vector<Reply> feed(const std::uint8_t *data, std::size_t size);

    // Answers after the first successful sync start with this byte instead of INSYNC, as when
    // another program on the port talks over the bootloader.
    void setSyncByteAfterFirstSync(std::uint8_t byte) { m_syncByteAfterFirstSync = byte; }

    // The first page written afterwards is stored with one bit of its first byte flipped, as when
    // a byte goes wrong on its way through a worn cable; reads give what was stored.
    void corruptNextPageWrite() { m_corruptNextPageWrite = true; }

    const std::vector<std::uint8_t> &flash() const { return m_flash; }

private:
    // Returns the number of bytes the command at the front of m_pending needs, 0 while unknown.
    std::size_t commandLength() const;
    Reply answer(const std::uint8_t *command, std::size_t length);
    Reply answerPageRead(const std::uint8_t *command);
    Reply answerPageWrite(const std::uint8_t *command, std::size_t length);

    std::vector<std::uint8_t> m_pending;
    std::vector<std::uint8_t> m_flash = std::vector<std::uint8_t>(flashSize, 0xff);
    std::uint32_t m_address = 0;
    bool m_synced = false;
    int m_syncByteAfterFirstSync = -1;
    bool m_corruptNextPageWrite = false;
};

} // namespace pemora::sim
