// The file download command: the printer sends one of its stored files as a series of packets.
#include "sim/commands.h"

#include <algorithm>

namespace {

constexpr uint8_t c_retNoSuchFile = 1; // return value of the answer for a path the printer does not have

sim::Answer readFile(sim::Printer &printer, const sim::Bytes &request)
{
    sim::Answer answer;
    answer.kind = sim::Answer::Kind::Download;
    auto file = printer.file(sim::dovPath(request));
    if (!file) {
        // A last packet without data: the host ends the download with an empty file.
        sim::Bytes packet = sim::downloadPacket(request, nullptr, 0, true, 0);
        packet[sim::c_dovReturnOffset] = c_retNoSuchFile;
        sim::dovSealBlock(packet.data(), packet.size());
        answer.transfers.push_back(std::move(packet));
        return answer;
    }
    const size_t chunk = printer.downloadChunk();
    struct Cursor
    {
        size_t offset = 0;
        uint16_t number = 0;
        bool done = false;
        sim::Bytes scratch;
    };
    auto cursor = std::make_shared<Cursor>();
    answer.more = [file, chunk, cursor, request](sim::Bytes &next) {
        if (cursor->done)
            return false;
        const size_t n = std::min(chunk, file->size - cursor->offset);
        const uint8_t *data;
        if (file->generate) {
            cursor->scratch.resize(n);
            for (size_t i = 0; i < n; ++i)
                cursor->scratch[i] = file->generate(cursor->offset + i);
            data = cursor->scratch.data();
        } else {
            data = file->bytes.data() + cursor->offset;
        }
        cursor->offset += n;
        cursor->done = cursor->offset >= file->size;
        next = sim::downloadPacket(request, data, n, cursor->done, cursor->number++);
        return true;
    };
    return answer;
}

} // namespace

SIM_DOV_COMMAND(0x07, 0x00, 0x0D, 0x01, readFile);
