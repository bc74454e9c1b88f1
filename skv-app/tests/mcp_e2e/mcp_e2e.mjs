// Drives the tool server with the official MCP TypeScript SDK client, the
// way a coding agent does: start `<program> --mcp --workspace <folder>`,
// list the tools, run the tests with a progress token, cancel a call, and
// read a resource and a prompt.
//
//   node mcp_e2e.mjs <program> <workspace folder>
//
// SKV_MCP_PROGRAM and SKV_MCP_WORKSPACE stand in for the arguments. The
// process ends with 0 when every check passes.

import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

import { watchTheWire } from "./wire_progress.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const program = process.argv[2] ?? process.env.SKV_MCP_PROGRAM;
const workspace = process.argv[3] ?? process.env.SKV_MCP_WORKSPACE;
if (!program || !workspace) {
  console.error("usage: node mcp_e2e.mjs <program> <workspace folder>");
  process.exit(2);
}

const checks = [];
function check(name, body) {
  checks.push({ name, body });
}

const transport = new StdioClientTransport({
  command: program,
  args: ["--mcp", "--workspace", workspace],
  stderr: "inherit",
});
const client = new Client({ name: "skv-mcp-e2e", version: "1.0.0" });
const callToolWithProgress = watchTheWire(transport);

check("initialize names the server", async () => {
  const server = client.getServerVersion();
  assert.equal(server.name, "skv");
  assert.equal(server.title, "Skarvel");
  assert.ok(client.getInstructions().startsWith("Skarvel (SKV) runs the workspace's World of Warcraft addon"));
  const capabilities = client.getServerCapabilities();
  assert.deepEqual(Object.keys(capabilities).sort(), ["prompts", "resources", "tools"]);
});

check("ping answers", async () => {
  assert.deepEqual(await client.ping(), {});
});

check("tools/list matches the golden catalog", async () => {
  const goldenPath = process.env.SKV_MCP_GOLDEN ?? join(here, "..", "data", "mcp_tools_list.json");
  const golden = JSON.parse(readFileSync(goldenPath, "utf8"));
  const listed = await client.listTools();
  assert.equal(listed.tools.length, 23);
  assert.deepEqual(listed.tools, golden.tools);
  assert.equal(listed.nextCursor, undefined);
});

check("run_tests reports rising progress, then answers", async () => {
  const { result, progress } = await callToolWithProgress(
    client,
    { name: "run_tests", arguments: {} },
    { timeout: 600_000, resetTimeoutOnProgress: true },
  );
  assert.ok(progress.length > 0, "no progress notification arrived");
  for (let i = 1; i < progress.length; i++) {
    assert.ok(progress[i].progress > progress[i - 1].progress, "progress went back or repeated");
  }
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, "text");
  assert.ok(result.content[0].text.includes('<skv-data tool="run_tests">'));
});

check("a cancelled call gets no answer and the server goes on", async () => {
  const controller = new AbortController();
  const call = client.callTool({ name: "run_tests", arguments: {} }, undefined, {
    signal: controller.signal,
    onprogress: () => {},
    timeout: 600_000,
  });
  // The request is written by now; the cancellation follows it at once.
  // (The client runs progress handlers a step after it takes answers, so a
  // cancellation sent from one can lose to an answer read in the same
  // chunk when the run is quick.)
  controller.abort("the test cancels it");
  await assert.rejects(call);
  assert.deepEqual(await client.ping(), {});
});

check("a resource and a prompt can be read", async () => {
  const { resources } = await client.listResources();
  assert.ok(resources.length > 0);
  for (const resource of resources) {
    const read = await client.readResource({ uri: resource.uri });
    assert.equal(read.contents.length, 1);
    assert.equal(read.contents[0].uri, resource.uri);
    assert.equal(read.contents[0].mimeType, "text/markdown");
    // The document itself, never its path.
    const text = read.contents[0].text;
    assert.ok(text.split("\n").length > 3, `${resource.uri} is ${JSON.stringify(text)}`);
  }
  await assert.rejects(client.readResource({ uri: "skv://docs/none.md" }), /Resource not found/);

  const { prompts } = await client.listPrompts();
  assert.ok(prompts.length > 0);
  const prompt = await client.getPrompt({ name: prompts[0].name, arguments: { request: "check it" } });
  assert.equal(prompt.messages[0].role, "user");
  assert.ok(prompt.messages[0].content.text.includes("check it"));
});

check("a refused argument is a tool error, an unknown tool a protocol error", async () => {
  const refused = await client.callTool({ name: "run_lua", arguments: {} });
  assert.equal(refused.isError, true);
  assert.ok(refused.content[0].text.includes("`code` is required, as a string"));
  await assert.rejects(client.callTool({ name: "no_such_tool", arguments: {} }), /Unknown tool: no_such_tool/);
});

let failed = 0;
try {
  await client.connect(transport);
  for (const { name, body } of checks) {
    try {
      await body();
      console.log(`ok - ${name}`);
    } catch (error) {
      failed++;
      console.log(`not ok - ${name}\n  ${String(error?.stack ?? error).split("\n").join("\n  ")}`);
    }
  }
} finally {
  await client.close();
}
console.log(failed === 0 ? `all ${checks.length} checks passed` : `${failed} of ${checks.length} checks failed`);
process.exit(failed === 0 ? 0 : 1);
