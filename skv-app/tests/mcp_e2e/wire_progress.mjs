// Progress as the server sends it, read on the wire.
//
// The SDK client hands a progress notification to `onprogress` a microtask
// after it reads it, but forgets the call's progress handler as soon as it
// reads the answer. When the notifications and the answer reach the client
// in one read, as they do when a busy machine lets the client read only
// after the call has finished, `onprogress` sees none of them. What the
// server owes the client is the order of its lines: every notification of a
// call before that call's answer. The checks read that order.

// Call before `client.connect(transport)`: the client keeps a handler it
// finds on the transport and calls it first for every message.
export function watchTheWire(transport) {
  const received = [];
  const sent = [];
  transport.onmessage = (message) => received.push(message);
  const send = transport.send.bind(transport);
  transport.send = (message, options) => {
    sent.push(message);
    return send(message, options);
  };

  // Calls a tool with a progress token; answers the result and the params of
  // the progress notifications that arrived for it before its answer.
  return async function callToolWithProgress(client, params, options = {}) {
    const sentBefore = sent.length;
    const receivedBefore = received.length;
    const result = await client.callTool(params, undefined, { ...options, onprogress: () => {} });
    const request = sent.slice(sentBefore).find((message) => message.method === "tools/call");
    const token = request.params._meta.progressToken;
    const arrived = received.slice(receivedBefore);
    const answerAt = arrived.findIndex((message) => message.id === request.id && message.method === undefined);
    const progress = arrived
      .slice(0, answerAt)
      .filter((message) => message.method === "notifications/progress" && message.params.progressToken === token)
      .map((message) => message.params);
    return { result, progress };
  };
}
