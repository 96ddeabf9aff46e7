// Payload cipher throughput on 64 KiB payloads, side by side with OpenSSL's Blowfish in ECB
// mode (same block size, Feistel structure and round count) on the same bytes.
// Goal: KBlowFish takes at most 1.2 times OpenSSL's time, both ways.
#define OPENSSL_SUPPRESS_DEPRECATED // the low-level BF_* calls are the reference on purpose
#include <openssl/blowfish.h>

#include <QByteArray>

#include "RatioReporter.h"
#include "net/KBlowFish.h"

namespace {
constexpr int kPayload = 64 * 1024;
const char kKey[] = "0a1b2c3d4e5f60718293a4b5c6d7e8f9";

QByteArray payload()
{
    QByteArray data(kPayload, Qt::Uninitialized);
    for (int i = 0; i < kPayload; ++i)
        data[i] = char(i * 131 + 7);
    return data;
}

void keyed(KBlowFish& cipher)
{
    cipher.setKey(QString::fromLatin1(kKey));
}

void quillmeshEncode(benchmark::State& state)
{
    KBlowFish cipher;
    keyed(cipher);
    QByteArray data = payload();
    for (auto _ : state) {
        cipher.encode(data);
        benchmark::DoNotOptimize(data.constData());
    }
    state.SetBytesProcessed(state.iterations() * kPayload);
}

void quillmeshDecode(benchmark::State& state)
{
    KBlowFish cipher;
    keyed(cipher);
    QByteArray data = payload();
    for (auto _ : state) {
        data = cipher.decode(data);
        benchmark::DoNotOptimize(data.constData());
    }
    state.SetBytesProcessed(state.iterations() * kPayload);
}

template <int Direction>
void openssl(benchmark::State& state)
{
    BF_KEY key;
    BF_set_key(&key, int(sizeof kKey - 1), reinterpret_cast<const unsigned char*>(kKey));
    QByteArray data = payload();
    auto* bytes = reinterpret_cast<unsigned char*>(data.data());
    for (auto _ : state) {
        for (int block = 0; block < kPayload; block += 8)
            BF_ecb_encrypt(bytes + block, bytes + block, &key, Direction);
        benchmark::DoNotOptimize(data.constData());
    }
    state.SetBytesProcessed(state.iterations() * kPayload);
}
} // namespace

BENCHMARK(quillmeshEncode)->Name("encode/KBlowFish");
BENCHMARK(openssl<BF_ENCRYPT>)->Name("encode/OpenSSL-BF-ECB");
BENCHMARK(quillmeshDecode)->Name("decode/KBlowFish");
BENCHMARK(openssl<BF_DECRYPT>)->Name("decode/OpenSSL-BF-ECB");

int main(int argc, char** argv)
{
    return bench::runWithGoals(argc, argv,
                               {
                                   { "encode time, KBlowFish / OpenSSL", "encode/KBlowFish", "encode/OpenSSL-BF-ECB", 1.2, true, true },
                                   { "decode time, KBlowFish / OpenSSL", "decode/KBlowFish", "decode/OpenSSL-BF-ECB", 1.2, true, true },
                               });
}
