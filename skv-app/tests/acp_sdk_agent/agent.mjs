// A real Agent Client Protocol agent built on the protocol's own SDK, which
// the agent runtime's end-to-end test drives: it streams a text, asks for
// permission to edit a file, and reports the option it was given.
import { agent, ndJsonStream } from "@agentclientprotocol/sdk";
import { Readable, Writable } from "node:stream";

const app = agent({ name: "skv-test-agent" })
  .onRequest("initialize", async () => ({
    protocolVersion: 1,
    agentCapabilities: { loadSession: false },
    agentInfo: { name: "sdk-agent", version: "9.9" },
  }))
  .onRequest("session/new", async () => ({ sessionId: "sdk-session" }))
  .onRequest("session/prompt", async ({ params, client: ctx }) => {
    await ctx.notify("session/update", {
      sessionId: params.sessionId,
      update: { sessionUpdate: "agent_message_chunk", content: { type: "text", text: "Hello from the SDK" } },
    });
    const answer = await ctx.request("session/request_permission", {
      sessionId: params.sessionId,
      toolCall: { toolCallId: "call-1", title: "Edit Foo.lua", kind: "edit", locations: [{ path: "Foo.lua" }] },
      options: [
        { optionId: "ok", name: "Allow", kind: "allow_once" },
        { optionId: "no", name: "Reject", kind: "reject_once" },
      ],
    });
    const chosen = answer.outcome.outcome === "selected" ? answer.outcome.optionId : "cancelled";
    await ctx.notify("session/update", {
      sessionId: params.sessionId,
      update: { sessionUpdate: "agent_message_chunk", content: { type: "text", text: " chose " + chosen } },
    });
    return { stopReason: "end_turn" };
  });

const stream = ndJsonStream(Writable.toWeb(process.stdout), Readable.toWeb(process.stdin));
const connection = app.connect(stream);
await connection.closed;
