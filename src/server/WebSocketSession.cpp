#include "server/WebSocketSession.hpp"

#include "protocol/Limits.hpp"

namespace server {

template <class Stream>
WebSocketSession<Stream>::WebSocketSession(Stream&& stream, SharedState& state,
                                           ConnectionSlot slot)
    : Client(slot.Address().to_string()),
      ws_(std::move(stream)),
      state_(state),
      slot_(std::move(slot)) {}

template <class Stream>
WebSocketSession<Stream>::~WebSocketSession() {
    Release(queuedBytes_.load());
}

template <class Stream>
void WebSocketSession<Stream>::Run(http::request<http::string_body> request) {
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.read_message_max(protocol::kMaxMessageBytes);
    ws_.async_accept(request,
                     beast::bind_front_handler(&WebSocketSession::OnAccept, this->shared_from_this()));
}

template <class Stream>
void WebSocketSession<Stream>::OnAccept(beast::error_code ec) {
    if (ec) return fail(ec, "websocket accept");
    open_ = true;
    DoRead();
}

template <class Stream>
void WebSocketSession<Stream>::DoRead() {
    ws_.async_read(buffer_,
                   beast::bind_front_handler(&WebSocketSession::OnRead, this->shared_from_this()));
}

template <class Stream>
void WebSocketSession<Stream>::OnRead(beast::error_code ec, std::size_t) {
    if (ec) {
        // Beast has already closed the stream (an oversized frame with close code 1009),
        // so nothing more can be written.
        open_ = false;
        state_.Service().Disconnected(*this);
        return fail(ec, "websocket read");
    }
    if (!ws_.got_text()) {
        Send(protocol::MakeErrorResponse(0, {protocol::codes::kBadRequest, "text messages only"})
                 .dump());
    } else {
        auto data = buffer_.cdata();
        state_.Service().Handle(
            this->shared_from_this(),
            std::string_view(static_cast<const char*>(data.data()), data.size()));
    }
    buffer_.consume(buffer_.size());
    // Idle connections should not keep the memory of one large message.
    if (buffer_.capacity() > 16384) buffer_ = beast::flat_buffer();
    DoRead();
}

template <class Stream>
bool WebSocketSession<Stream>::Reserve(std::size_t bytes) {
    auto before = queuedBytes_.fetch_add(bytes);
    if (before + bytes > state_.Options().maxQueuedBytesPerConnection) {
        queuedBytes_.fetch_sub(bytes);
        state_.Metrics().LimitHit("outgoing_per_connection",
                                  "outgoing queue of " +
                                      std::to_string(state_.Options().maxQueuedBytesPerConnection) +
                                      " bytes for one connection");
        return false;
    }
    if (!state_.ReserveOutgoing(bytes)) {
        queuedBytes_.fetch_sub(bytes);
        return false;
    }
    return true;
}

template <class Stream>
void WebSocketSession<Stream>::Release(std::size_t bytes) {
    if (bytes == 0) return;
    queuedBytes_.fetch_sub(bytes);
    state_.ReleaseOutgoing(bytes);
}

template <class Stream>
void WebSocketSession<Stream>::Send(std::string message) {
    if (dropped_.load()) return;
    if (!Reserve(message.size())) {
        dropped_ = true;
        net::post(ws_.get_executor(), [self = this->shared_from_this()] { self->Drop(); });
        return;
    }
    net::post(ws_.get_executor(),
              [self = this->shared_from_this(), message = std::move(message)]() mutable {
                  self->OnSend(std::move(message));
              });
}

template <class Stream>
void WebSocketSession<Stream>::Drop() {
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
}

template <class Stream>
void WebSocketSession<Stream>::OnSend(std::string message) {
    if (dropped_.load()) return Release(message.size());
    queue_.push_back(std::move(message));
    if (queue_.size() == 1 && open_) DoWrite();
}

template <class Stream>
void WebSocketSession<Stream>::DoWrite() {
    ws_.text(true);
    ws_.async_write(net::buffer(queue_.front()),
                    beast::bind_front_handler(&WebSocketSession::OnWrite, this->shared_from_this()));
}

template <class Stream>
void WebSocketSession<Stream>::OnWrite(beast::error_code ec, std::size_t) {
    if (ec) {
        for (const auto& m : queue_) Release(m.size());
        queue_.clear();
        return fail(ec, "websocket write");
    }
    Release(queue_.front().size());
    queue_.pop_front();
    if (!queue_.empty()) DoWrite();
}

template class WebSocketSession<PlainStream>;
template class WebSocketSession<TlsStream>;

}  // namespace server
