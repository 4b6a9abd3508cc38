// The update check's download refuses a server whose certificate nothing vouches for: TLS
// verification is on, with the platform's defaults, and nothing in Scanbrook turns it off.

#include "platform/qt/QtHttpClient.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace scanbrook {
namespace {

// A self-signed certificate for 127.0.0.1 (valid until 2126) and its key, made for this test
// alone with: openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes
// -days 36500 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1
constexpr char kCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBjzCCATagAwIBAgIUBUkkkU0q7fYSXNEiQthKJimzz6UwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIwNjIxMTE0MFoYDzIxMjYxMTEy
MjExMTQwWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAAT5LHQa6/jdElAkb001Z/OvEIjq1BnzNNBKcUTIpt9kViigvxY5K6XM
5lNtaKsqGhXC2GnsnnOUZ05OMXjYz2xKo2QwYjAdBgNVHQ4EFgQULfZNGQ+Jr71b
P9OsPr3mh9oS/nIwHwYDVR0jBBgwFoAULfZNGQ+Jr71bP9OsPr3mh9oS/nIwDwYD
VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0cAMEQC
IGTy3XkmHRyVH3QWEtxcttLLDajpvJkJYW6z+ylKAgHfAiAlr520Jd62dyVZIWvl
s0w1iLuPJ9PysCTEDg5xf9976w==
-----END CERTIFICATE-----
)";
constexpr char kKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg0MBxcdDCFTagozSl
rf+RmsHvZ2WVBXD2Kk0b453qSOihRANCAAT5LHQa6/jdElAkb001Z/OvEIjq1Bnz
NNBKcUTIpt9kViigvxY5K6XM5lNtaKsqGhXC2GnsnnOUZ05OMXjYz2xK
-----END PRIVATE KEY-----
)";

TEST(TlsVerification, TheDownloadRefusesAServerNothingVouchesFor) {
    if (!QSslSocket::supportsSsl()) {
        GTEST_SKIP() << "Qt has no TLS backend here";
    }
    const QSslCertificate certificate{QByteArray(kCertificate)};
    QSslServer server;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(QSslKey(QByteArray(kKey), QSsl::Ec));
    server.setSslConfiguration(configuration);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));

    platform::QtHttpClient http;
    std::optional<platform::HttpResponse> response;
    http.get("https://127.0.0.1:" + std::to_string(server.serverPort()) + "/catalogue.plist",
             [&](platform::HttpResponse r) { response = std::move(r); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return response.has_value(); }, 60000));
    EXPECT_TRUE(response->transportError);
    EXPECT_FALSE(response->body.has_value());

    // The server works for a client that trusts its certificate: the refusal is the verification's.
    QSslSocket client;
    QSslConfiguration trusting = client.sslConfiguration();
    trusting.setCaCertificates({certificate});
    client.setSslConfiguration(trusting);
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.serverPort());
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.isEncrypted(); }, 60000));
}

} // namespace
} // namespace scanbrook
