#pragma once
// The router's side of a secure session in a benchmark, in the same process: it opens
// the client's records, hands each request that expects a reply to the caller with an
// answer already addressed to it, and seals the answers into records again.
#include <stdint.h>

#include <memory>
#include <vector>

#include "api/connection/link_ids.h"
#include "api/connection/session_crypto.h"
#include "api/message/message.h"
#include "crypto/cbc.h"
#include "tests/link/fake_connection.h"

class SessionRouterSide {
public:
    SessionRouterSide(const std::vector<uint8_t>& rx, const std::vector<uint8_t>& tx)
        : seal(makeRecordCipher(rx.data())), open(makeRecordCipher(tx.data())), framer(new FakeConnection),
          serial(0)
    {}

    // reply(request, answer) fills the answer; the bytes to give back to the client.
    template <class Reply>
    std::vector<uint8_t> answer(const std::vector<uint8_t>& wire, Reply&& reply)
    {
        using namespace linkid;
        std::vector<uint8_t> stream;
        for (const Chunk& c : splitChunks(wire))
            stream.insert(stream.end(), c.payload.begin(), c.payload.end());
        size_t p = 0;
        while (p + 18 <= stream.size()) {
            uint32_t n = ((uint32_t)stream[p] << 8) | stream[p + 1];
            std::vector<uint8_t> plain(n);
            open->setIV(&stream[p + 2], 16);
            uint32_t l = open->decrypt(&stream[p + 18], n, plain.data());
            p += 18 + n;
            if (l == 0xFFFFFFFF)
                continue;
            nv::message q(plain.data(), l);
            if (!q.getBool(kReplyExp, false))
                continue;
            nv::message r;
            r.setU32Array(kTo, q.getU32Array(kFrom));
            r.setU32(kType, 2);
            r.setU32(kReqId, q.getU32(kReqId, 0));
            reply(q, r);
            nv::bytes flat;
            nv::flatten(r, flat);
            uint32_t e = seal->encryptedLength(flat.size());
            std::vector<uint8_t> rec(18 + e, 0);
            rec[0] = (uint8_t)(e >> 8);
            rec[1] = (uint8_t)e;
            rec[2] = (uint8_t)++serial;
            seal->setIV(&rec[2], 16);
            seal->encrypt(flat.data(), flat.size(), &rec[18]);
            framer->send(6, rec.data(), (uint32_t)rec.size());
        }
        return framer->takeSent();
    }

private:
    std::unique_ptr<RecordCipher> seal;
    std::unique_ptr<RecordCipher> open;
    // One framer for the whole session: a connection made per answer logged its end
    // each time, tens of thousands of lines in a transfer.
    Reference<FakeConnection> framer;
    uint32_t serial;
};
