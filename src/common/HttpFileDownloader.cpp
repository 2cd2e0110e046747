/*
 * Each download is a self-deleting object on the starting thread: the static entry points create
 * it, take its promise's future and start it. start() arms the cancellation and deadline handlers
 * and sends the first request; from then on the reply's signals drive onMetaData, onReadyRead and
 * onFinished. These check status, size, free space and signature before writeBody streams into a
 * QSaveFile or, for fetch(), into a shared buffer. Every path ends either in fail(), which
 * discards the temporary file and sets an Error, or at the end of onFinished, which commits. Both
 * finish the promise and schedule deletion, and m_done turns any later signal into a no-op.
 */
#include "common/HttpFileDownloader.h"

#include "common/ByteCountText.h"
#include "common/Error.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStorageInfo>
#include <QTimer>

#include <algorithm>

namespace {

const QString kDomain = QStringLiteral("HttpFileDownloader");

// This only chooses the wording of the error: a Content-Type that names html, or a body whose
// first non-blank byte is '<', reads as a web page.
bool looksLikeWebPage(const QByteArray& head, const QString& contentType)
{
    if (contentType.contains(QLatin1String("html"), Qt::CaseInsensitive))
        return true;
    return head.trimmed().startsWith('<');
}

// Examples: 180000 gives "3 minutes"; 60000 gives "60 seconds", because minutes start at two; 1000
// gives "1 second"; 1500 gives "1500 ms".
QString durationText(int ms)
{
    if (ms >= 120000 && ms % 60000 == 0)
        return QStringLiteral("%1 minutes").arg(ms / 60000);
    if (ms == 1000)
        return QStringLiteral("1 second");
    if (ms % 1000 == 0)
        return QStringLiteral("%1 seconds").arg(ms / 1000);
    return QStringLiteral("%1 ms").arg(ms);
}

QString tooManyRedirects(int allowed)
{
    return allowed == 1 ? QStringLiteral("The server redirected more than once.")
                        : QStringLiteral("The server redirected more than %1 times.").arg(allowed);
}

} // namespace

QFuture<void> HttpFileDownloader::download(const QUrl& source, const QString& destination, Options options)
{
    // The object owns itself and is deleted through deleteLater in fail() or onFinished(), so the
    // caller holds only the future.
    auto* downloader = new HttpFileDownloader(source, destination, std::move(options));
    QFuture<void> future = downloader->m_promise.future();
    downloader->start();
    return future;
}

QFuture<void> HttpFileDownloader::download(const QUrl& source, const QString& destination)
{
    return download(source, destination, Options());
}

QFuture<QByteArray> HttpFileDownloader::fetch(const QUrl& source, Options options)
{
    auto* downloader = new HttpFileDownloader(source, QString(), std::move(options));
    // The buffer is shared with the continuation so that the body outlives the downloader. On
    // failure or cancellation the continuation does not run and the future carries the outcome
    // through.
    auto body = std::make_shared<QByteArray>();
    downloader->m_memory = body;
    QFuture<void> future = downloader->m_promise.future();
    downloader->start();
    return future.then([body] { return std::move(*body); });
}

HttpFileDownloader::HttpFileDownloader(const QUrl& source, const QString& destination, Options options)
    : m_source(source)
    , m_destination(destination)
    , m_options(std::move(options))
{
    // The promise is started at once; fail() and onFinished() both finish it.
    m_promise.start();
}

HttpFileDownloader::~HttpFileDownloader() = default;

void HttpFileDownloader::start()
{
    // A cancelled future aborts the transfer even while the server is silent.
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcherBase::canceled, this, [this] {
        // Code 0 never reaches the caller, because fail() sets no exception on a cancelled
        // promise.
        if (!m_done)
            fail(0, QString());
    });
    watcher->setFuture(m_promise.future());

    // The deadline is counted once from start() across all hops, unlike the transfer timeout,
    // which only measures silence on each request.
    if (m_options.deadlineMs > 0) {
        QTimer::singleShot(m_options.deadlineMs, this, [this] {
            if (!m_done)
                fail(DeadlineExceeded, QStringLiteral("The server did not finish sending within %1.")
                                           .arg(durationText(m_options.deadlineMs)));
        });
    }

    m_network = new QNetworkAccessManager(this);
    sendRequest(m_source);
}

void HttpFileDownloader::sendRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(m_options.transferTimeoutMs);
    // With a rule for redirects, this object follows each hop itself once the
    // rule has passed it (the network layer's own following loses relative
    // and cross-host chains); nothing connects to a place refused.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         m_options.acceptsRedirect ? QNetworkRequest::ManualRedirectPolicy
                                                   : QNetworkRequest::NoLessSafeRedirectPolicy);
    // Negative limits become zero. Under the manual policy this object counts the hops itself in
    // followRedirect.
    request.setMaximumRedirectsAllowed(std::max(0, m_options.maxRedirects));
    // Bytes on the wire must equal bytes in the file, or a short body could not be told.
    request.setRawHeader("Accept-Encoding", "identity");
    // Each hop gets a new reply; followRedirect disconnects the old one and releases it before
    // calling this again.
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &HttpFileDownloader::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpFileDownloader::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &HttpFileDownloader::onFinished);
    connect(m_reply, &QNetworkReply::redirected, this, &HttpFileDownloader::onRedirected);
}

void HttpFileDownloader::followRedirect(const QUrl& target)
{
    // The count spans all hops, so with the default of 5 the sixth redirect fails.
    if (++m_redirects > m_options.maxRedirects) {
        fail(RedirectRefused, tooManyRedirects(m_options.maxRedirects));
        return;
    }
    if (!m_options.acceptsRedirect(target)) {
        fail(RedirectRefused, QStringLiteral("The server redirected to an address that is not allowed: %1")
                                  .arg(target.toDisplayString()));
        return;
    }
    // The old reply is cut off from the slots first, so that no late signal from it is taken for
    // the new hop.
    disconnect(m_reply, nullptr, this, nullptr);
    m_reply->deleteLater();
    sendRequest(target);
}

void HttpFileDownloader::onRedirected(const QUrl& target)
{
    if (m_done)
        return;
    // A Location may be relative, so it is resolved against the current hop's URL before it is
    // counted and checked.
    const QUrl resolved = m_reply->url().resolved(target);
    if (++m_redirects > m_options.maxRedirects) {
        fail(RedirectRefused, tooManyRedirects(m_options.maxRedirects));
        return;
    }
    if (!m_options.acceptsRedirect)
        return; // the network layer's own policy decides
    if (!m_options.acceptsRedirect(resolved)) {
        fail(RedirectRefused, QStringLiteral("The server redirected to an address that is not allowed: %1")
                                  .arg(resolved.toDisplayString()));
        return;
    }
    Q_EMIT m_reply->redirectAllowed();
}

QString HttpFileDownloader::describeStatus(int status) const
{
    // The reason phrase may be absent, as under HTTP/2, so the shorter wording is the fallback.
    const QString reason = m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed();
    if (reason.isEmpty())
        return QStringLiteral("The server answered with HTTP status %1.").arg(status);
    return QStringLiteral("The server answered with HTTP status %1 (%2).").arg(status).arg(reason);
}

void HttpFileDownloader::onMetaData()
{
    if (m_done)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Redirects are followed by the network layer; only the final answer
    // counts. Between two hops the status can read as an interim one.
    if (!status.isValid() || status.toInt() < 200 || (status.toInt() >= 300 && status.toInt() < 400))
        return;
    // Any final status other than 200, including 204 or 206, fails with the status itself as the
    // error code.
    if (status.toInt() != 200) {
        fail(status.toInt(), describeStatus(status.toInt()));
        return;
    }
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // Without Content-Length, the size and space limits fall to onReadyRead and hasRoomFor as the
    // bytes arrive.
    if (!length.isValid())
        return;
    const qint64 announced = length.toLongLong();
    if (m_options.maxBytes >= 0 && announced > m_options.maxBytes) {
        fail(TooLarge, QStringLiteral("The server offered %1, more than the %2 allowed.")
                           .arg(byteCountText(announced), byteCountText(m_options.maxBytes)));
        return;
    }
    // Only file downloads check the disk up front. Example: 5 GB announced against 6 GB free with
    // keepFreeBytes of 2 GB fails here before any byte is written.
    if (!m_memory) {
        const QStorageInfo volume(QFileInfo(m_destination).absolutePath());
        if (volume.isValid() && volume.bytesAvailable() >= 0
            && announced > volume.bytesAvailable() - std::max<qint64>(0, m_options.keepFreeBytes))
            fail(WriteFailure, QStringLiteral("There is not enough free space for the download: %1 needed, %2 free.")
                                   .arg(byteCountText(announced), byteCountText(volume.bytesAvailable())));
    }
}

bool HttpFileDownloader::hasRoomFor(qint64 bytes)
{
    // The free space is read again when this download has used up what it
    // saw last time, and every 16 MB for what others wrote meanwhile.
    constexpr qint64 rereadEvery = qint64(16) << 20;
    m_sinceSpaceRead += bytes;
    // m_roomLeft starts at -1, so the first chunk always reads the space. After that, 1 MiB chunks
    // draw the room down without a query until 16 MiB more have passed.
    if (m_roomLeft < bytes || m_sinceSpaceRead >= rereadEvery) {
        const QStorageInfo volume(QFileInfo(m_destination).absolutePath());
        if (!volume.isValid() || volume.bytesAvailable() < 0)
            return true; // nothing to go by: the write itself will tell
        m_roomLeft = volume.bytesAvailable() - std::max<qint64>(0, m_options.keepFreeBytes);
        m_sinceSpaceRead = 0;
    }
    // A chunk that would cut into keepFreeBytes is refused whole, so none of it reaches the file.
    if (m_roomLeft < bytes)
        return false;
    m_roomLeft -= bytes;
    return true;
}

QString HttpFileDownloader::diskFullMessage() const
{
    const QStorageInfo volume(QFileInfo(m_destination).absolutePath());
    return QStringLiteral("The disk is full: the download stopped after %1 with %2 left free.")
        .arg(byteCountText(m_received), byteCountText(std::max<qint64>(0, volume.bytesAvailable())));
}

bool HttpFileDownloader::writeBody(const QByteArray& data)
{
    if (m_memory) {
        m_memory->append(data);
        return true;
    }
    if (!m_file) {
        // The file is opened on the first bytes that pass the signature check, so a refused body
        // never creates a temporary file.
        m_file = std::make_unique<QSaveFile>(m_destination);
        if (!m_file->open(QIODevice::WriteOnly)) {
            fail(WriteFailure, QStringLiteral("Cannot write %1: %2").arg(m_destination, m_file->errorString()));
            return false;
        }
    }
    if (!hasRoomFor(data.size())) {
        fail(WriteFailure, diskFullMessage());
        return false;
    }
    // Each chunk is flushed so that a failed write shows up with that chunk.
    if (m_file->write(data) != data.size() || !m_file->flush()) {
        // The file layer often has no better word for a full disk than "Unknown error".
        fail(WriteFailure, QStorageInfo(QFileInfo(m_destination).absolutePath()).bytesAvailable() < data.size()
                               ? diskFullMessage()
                               : QStringLiteral("Cannot write %1: %2").arg(m_destination, m_file->errorString()));
        return false;
    }
    return true;
}

void HttpFileDownloader::onReadyRead()
{
    if (m_done)
        return;
    // The status is read for each chunk, because the bodies of redirects and error answers also
    // arrive here and must not reach the file.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) {
        // onMetaData decides: an error status fails there, while an interim or redirect status
        // leaves its body to be drained.
        onMetaData();
        if (!m_done)
            m_reply->readAll(); // a redirect's own body
        return;
    }
    const QByteArray data = m_reply->readAll();
    m_received += data.size();
    // Counted before the signature check, so the bytes held in m_head count toward maxBytes too.
    if (m_options.maxBytes >= 0 && m_received > m_options.maxBytes) {
        fail(TooLarge, QStringLiteral("The server sent more than the %1 allowed.").arg(byteCountText(m_options.maxBytes)));
        return;
    }
    if (!m_signatureChecked) {
        m_head += data;
        qsizetype needed = 0;
        // Waits for as many bytes as the longest signature needs. With no signatures the count is
        // 0 and the first chunk passes at once.
        for (const QByteArray& signature : std::as_const(m_options.acceptedSignatures))
            needed = std::max(needed, signature.size());
        if (m_head.size() < needed)
            return;
        m_signatureChecked = true;
        const bool accepted = m_options.acceptedSignatures.isEmpty()
                              || std::any_of(m_options.acceptedSignatures.cbegin(),
                                             m_options.acceptedSignatures.cend(),
                                             [&](const QByteArray& signature) { return m_head.startsWith(signature); });
        if (!accepted) {
            const QString contentType = m_reply->header(QNetworkRequest::ContentTypeHeader).toString();
            fail(UnexpectedContent, looksLikeWebPage(m_head, contentType)
                                        ? QStringLiteral("The server sent a web page instead of the file.")
                                        : QStringLiteral("The server sent something other than the expected file."));
            return;
        }
        // exchange empties m_head, so the held bytes are written once and not kept in memory.
        const QByteArray head = std::exchange(m_head, QByteArray());
        if (!writeBody(head))
            return;
    } else if (!writeBody(data)) {
        return;
    }
    // Progress is reported only after the bytes have been written.
    if (m_options.progress) {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        m_options.progress(m_received, length.isValid() ? length.toLongLong() : -1);
    }
}

void HttpFileDownloader::onFinished()
{
    if (m_done)
        return;
    // The network layer's own limit, under the no-less-safe policy, ends here with the same
    // message as this object's count.
    if (m_reply->error() == QNetworkReply::TooManyRedirectsError) {
        fail(RedirectRefused, tooManyRedirects(m_options.maxRedirects));
        return;
    }
    if (m_reply->error() == QNetworkReply::OperationCanceledError) {
        // Only the transfer timeout cancels a reply this object still follows.
        fail(NetworkFailure, QStringLiteral("The server sent nothing for %1.").arg(durationText(m_options.transferTimeoutMs)));
        return;
    }
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QVariant location = m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    // A 3xx counts as a redirect only when it has a Location; without one it reaches the status
    // check below and fails with its code.
    const bool redirects = status.isValid() && status.toInt() >= 300 && status.toInt() < 400 && location.isValid();
    if (redirects && m_options.acceptsRedirect) {
        followRedirect(m_reply->url().resolved(location.toUrl()));
        return;
    }
    // A redirect that ends the reply is one the network layer would not
    // follow (to file: or another scheme it does not speak).
    if (redirects) {
        fail(RedirectRefused, QStringLiteral("The server redirected to an address that is not allowed: %1")
                                  .arg(m_reply->url().resolved(location.toUrl()).toDisplayString()));
        return;
    }
    // An interim status at the end is no answer at all.
    if (status.isValid() && status.toInt() < 200) {
        fail(NetworkFailure, m_reply->errorString());
        return;
    }
    if (status.isValid() && status.toInt() != 200) {
        fail(status.toInt(), describeStatus(status.toInt()));
        return;
    }
    // Bytes may still sit unread when finished arrives; they pass through the same checks before
    // the length is compared.
    if (m_reply->bytesAvailable() > 0)
        onReadyRead();
    if (m_done)
        return;
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // Truncation can be seen only when a length is known; otherwise, only a connection error below
    // shows a cut body.
    if (length.isValid() && m_received < length.toLongLong()) {
        fail(Truncated, QStringLiteral("The download ended early, after %1 of %2 bytes.")
                            .arg(m_received)
                            .arg(length.toLongLong()));
        return;
    }
    // An invalid status here means no HTTP answer arrived at all, as when the connection failed.
    if (m_reply->error() != QNetworkReply::NoError || !status.isValid()) {
        fail(NetworkFailure, m_reply->errorString());
        return;
    }
    if (!m_signatureChecked && !m_options.acceptedSignatures.isEmpty()) {
        // Shorter than every signature.
        fail(UnexpectedContent, QStringLiteral("The server sent something other than the expected file."));
        return;
    }
    // A 200 with an empty body and no signatures still creates and commits an empty file.
    if (!m_file && !writeBody(QByteArray())) // an empty body is still a file
        return;
    // commit() renames the temporary file over the destination; until then the old file stays
    // untouched.
    if (m_file && !m_file->commit()) {
        fail(WriteFailure, QStringLiteral("Cannot write %1: %2").arg(m_destination, m_file->errorString()));
        return;
    }
    m_file.reset();
    // m_done is set before finishing, so late signals from the reply, which lives until deletion,
    // do nothing.
    m_done = true;
    m_promise.finish();
    deleteLater();
}

void HttpFileDownloader::fail(int code, const QString& message)
{
    m_done = true;
    if (m_file) {
        m_file->cancelWriting();
        m_file.reset(); // removes the temporary file
    }
    // Deleting the reply with this object (later, as this may run inside one
    // of its signals) closes the connection.
    if (m_reply)
        disconnect(m_reply, nullptr, this, nullptr);
    // A cancelled promise gets no exception, so the caller who cancelled sees a cancellation
    // rather than an Error.
    if (!m_promise.isCanceled())
        m_promise.setException(std::make_exception_ptr(Error(kDomain, code, message)));
    m_promise.finish();
    deleteLater();
}
