#pragma once

#include <QSslCertificate>
#include <QSslKey>

namespace kelvo::test::TestCertificate {

// The certificate and key the tests' TLS servers present, made by openssl once per process in
// the test home. Valid for 127.0.0.1, localhost and every name directly under "kelvo.test".
const QSslCertificate &certificate();
const QSslKey &key();

// Makes this process's TLS clients trust the certificate (it joins the default configuration's
// authorities). Product code never ignores TLS errors; only a test process trusts this one.
void trust();

} // namespace kelvo::test::TestCertificate
