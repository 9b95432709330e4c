/*
 * Plays the bootloader's side of the serial protocol on a flash image held in memory. feed()
 * collects bytes in m_pending, asks commandLength() how long the command at the front is and
 * passes each complete one to answer(), whose reply carries the bytes to send and an event for the
 * caller. A load-address command sets m_address, which page reads and writes use but do not
 * advance, so the host has to load an address for each new page. No command requires that
 * programming mode was entered first.
 */
#include "stk500bootloader.h"

#include <algorithm>
#include <utility>

namespace pemora::sim {

namespace {

constexpr std::uint8_t crcEop = 0x20;
constexpr std::uint8_t inSync = 0x14;
constexpr std::uint8_t ok = 0x10;
constexpr std::uint8_t failed = 0x11;
constexpr std::uint8_t unknown = 0x12;
constexpr std::uint8_t noSync = 0x15;

constexpr std::uint8_t getSync = 0x30;
constexpr std::uint8_t getSignOn = 0x31;
constexpr std::uint8_t setParameter = 0x40;
constexpr std::uint8_t getParameter = 0x41;
constexpr std::uint8_t setDevice = 0x42;
constexpr std::uint8_t setDeviceExt = 0x45;
constexpr std::uint8_t enterProgmode = 0x50;
constexpr std::uint8_t leaveProgmode = 0x51;
constexpr std::uint8_t chipErase = 0x52;
constexpr std::uint8_t checkAutoinc = 0x53;
constexpr std::uint8_t loadAddress = 0x55;
constexpr std::uint8_t universal = 0x56;
constexpr std::uint8_t progPage = 0x64;
constexpr std::uint8_t readPage = 0x74;
constexpr std::uint8_t readSign = 0x75;

constexpr std::uint8_t hardwareVersion = 0x80;
constexpr std::uint8_t softwareMajor = 0x81;
constexpr std::uint8_t softwareMinor = 0x82;

constexpr char flashMemory = 'F';

// Puts the payload between the two status bytes: an empty one gives 14 10, the signature gives 14
// 1e 95 30 10. The event stays None unless the caller sets it.
Stk500Bootloader::Reply okReply(const std::vector<std::uint8_t> &payload = {}) {
    Stk500Bootloader::Reply reply{std::vector<std::uint8_t>(payload.size() + 2)};
    reply.bytes.front() = inSync;
    std::copy(payload.begin(), payload.end(), reply.bytes.begin() + 1);
    reply.bytes.back() = ok;
    return reply;
}

std::uint8_t parameterValue(std::uint8_t parameter) {
    switch (parameter) {
    case hardwareVersion:
        return 3;
    // Version 8.x makes avrdude send the four-byte extended device block, as with Optiboot.
    case softwareMajor:
        return 8;
    case softwareMinor:
        return 3;
    default:
        return 0;
    }
}

} // namespace

std::vector<Stk500Bootloader::Reply> Stk500Bootloader::feed(const std::uint8_t *data,
                                                            std::size_t size) {
    m_pending.insert(m_pending.end(), data, data + size);
    std::vector<Reply> replies;
    // A length of 0 or more than has arrived ends the loop and keeps the bytes for the next call.
    // After 30 20 30, the first two bytes are answered and the last 30 waits for its end marker.
    while (const std::size_t length = commandLength()) {
        if (m_pending.size() < length)
            break;
        if (m_pending[length - 1] != crcEop) {
            // Like the firmware: a frame without its end marker is refused and the rest
            // dropped, so the host's next GET_SYNC finds a clean start.
            m_pending.clear();
            replies.push_back({{noSync}, Event::None});
            break;
        }
        // The command is read in place from m_pending, so it may be erased only after the answer
        // and the checks below.
        Reply reply = answer(m_pending.data(), length);
        // Sync requests keep their true first byte, even repeated ones, and so do refusals that do
        // not start with INSYNC. A negative m_syncByteAfterFirstSync turns the replacement off.
        if (m_synced && m_syncByteAfterFirstSync >= 0 && m_pending[0] != getSync &&
            !reply.bytes.empty() && reply.bytes[0] == inSync)
            reply.bytes[0] = static_cast<std::uint8_t>(m_syncByteAfterFirstSync);
        if (m_pending[0] == getSync)
            m_synced = true;
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<long>(length));
        replies.push_back(std::move(reply));
    }
    return replies;
}

std::size_t Stk500Bootloader::commandLength() const {
    if (m_pending.empty())
        return 0;
    switch (m_pending[0]) {
    case getParameter:
        return 3;
    case setParameter:
    case loadAddress:
        return 4;
    case readPage:
        return 5;
    case universal:
        return 6;
    case setDevice:
        return 22;
    // A count byte of 5 gives 7: the command, five counted bytes and the end marker.
    case setDeviceExt:
        // The second byte counts itself and the parameters that follow it.
        return m_pending.size() < 2 ? 0 : std::size_t{m_pending[1]} + 2;
    case progPage:
        // The count is sent high byte first; the other 5 bytes are the command, the two count
        // bytes, the memory type and the end marker. A count of 00 80 gives 128 + 5 = 133.
        return m_pending.size() < 3 ? 0 : (std::size_t{m_pending[1]} << 8 | m_pending[2]) + 5;
    default:
        // Unknown commands are taken as two bytes as well, so they are answered as unknown only if
        // the end marker follows directly.
        return 2;
    }
}

Stk500Bootloader::Reply Stk500Bootloader::answer(const std::uint8_t *command, std::size_t length) {
    switch (command[0]) {
    case getSync:
    case setParameter:
    case setDevice:
    case setDeviceExt:
    case enterProgmode:
        return okReply();
    case leaveProgmode: {
        Reply reply = okReply();
        reply.event = Event::LeftProgramming;
        return reply;
    }
    case getSignOn:
        return okReply({'A', 'V', 'R', ' ', 'S', 'T', 'K'});
    case getParameter:
        return okReply({parameterValue(command[1])});
    case chipErase:
        std::fill(m_flash.begin(), m_flash.end(), 0xff);
        return okReply();
    case checkAutoinc:
        return okReply({0});
    case loadAddress:
        // Unlike the page counts, the address comes low byte first: 80 40 is 0x4080. It is used as
        // a byte offset and can reach 65535, beyond the flash, so the page handlers check the
        // range.
        m_address = std::uint32_t{command[1]} | std::uint32_t{command[2]} << 8;
        return okReply();
    case universal:
        return okReply({0});
    case readSign:
        return okReply({signature.begin(), signature.end()});
    case readPage:
        return answerPageRead(command);
    case progPage:
        return answerPageWrite(command, length);
    default:
        return {{unknown}, Event::None};
    }
}

Stk500Bootloader::Reply Stk500Bootloader::answerPageRead(const std::uint8_t *command) {
    const std::size_t count = std::size_t{command[1]} << 8 | command[2];
    // A read may end exactly at the end of the flash: 0x7f80 + 128 = 32768 passes. A refused one
    // carries no event, so the caller does not treat it as a page read.
    if (command[3] != flashMemory || m_address + count > flashSize)
        return {{inSync, failed}, Event::None};
    const auto begin = m_flash.begin() + m_address;
    Reply reply = okReply({begin, begin + static_cast<long>(count)});
    reply.event = Event::PageRead;
    return reply;
}

Stk500Bootloader::Reply Stk500Bootloader::answerPageWrite(const std::uint8_t *command,
                                                          std::size_t length) {
    const std::size_t count = length - 5;
    if (command[3] != flashMemory || m_address + count > flashSize)
        return {{inSync, failed}, Event::None};
    // The data starts after the four header bytes and overwrites what was there, with no erase
    // needed first.
    std::copy(command + 4, command + 4 + count, m_flash.begin() + m_address);
    // The count is tested first, so an empty write leaves the corruption pending and never indexes
    // the flash, even at address 32768. The answer is still OK, so the host notices only by
    // reading back.
    if (count > 0 && std::exchange(m_corruptNextPageWrite, false))
        m_flash[m_address] ^= 0x01;
    Reply reply = okReply();
    reply.event = Event::PageWritten;
    return reply;
}

} // namespace pemora::sim
