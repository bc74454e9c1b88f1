// Drives a window's tool listener with the official MCP TypeScript SDK
// client, the way a coding agent started by the Agent panel does: start
// `<program> --mcp-connect <port>` with the token in SKV_MCP_TOKEN, list the
// tools, run Lua, reload with a progress token, and take a screenshot.
//
//   SKV_MCP_TOKEN=<token> node window_e2e.mjs <program> <port> [--save-screenshot <png>]
//   node window_e2e.mjs --mcp-config <file> [--save-screenshot <png>]
//
// The second form starts the server as the MCP configuration that the Agent
// panel gives Claude Code names it (command, arguments and environment).
// The process ends with 0 when every check passes.

import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";

import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

import { watchTheWire } from "./wire_progress.mjs";

const argv = process.argv.slice(2);
function option(name) {
  const at = argv.indexOf(name);
  if (at < 0) return undefined;
  const [, value] = argv.splice(at, 2);
  return value;
}
const screenshotFile = option("--save-screenshot");
const configFile = option("--mcp-config");

let server;
if (configFile !== undefined) {
  const skv = JSON.parse(readFileSync(configFile, "utf8")).mcpServers.skv;
  server = { command: skv.command, args: skv.args, env: { ...process.env, ...skv.env } };
} else {
  const [program, port] = argv;
  if (!program || !port || process.env.SKV_MCP_TOKEN === undefined) {
    console.error("usage: SKV_MCP_TOKEN=<token> node window_e2e.mjs <program> <port> [--save-screenshot <png>]");
    process.exit(2);
  }
  server = { command: program, args: ["--mcp-connect", port], env: { ...process.env } };
}

const checks = [];
function check(name, body) {
  checks.push({ name, body });
}

const transport = new StdioClientTransport({ ...server, stderr: "inherit" });
const client = new Client({ name: "skv-window-e2e", version: "1.0.0" });
const callToolWithProgress = watchTheWire(transport);

check("the window lists the 23 tools", async () => {
  const listed = await client.listTools();
  assert.equal(listed.tools.length, 23);
});

check("run_lua answers from the window's world", async () => {
  const result = await client.callTool({ name: "run_lua", arguments: { code: "return 1" } });
  assert.equal(result.isError, false);
  assert.ok(result.content[0].text.includes('<skv-data tool="run_lua">'), result.content[0].text);
});

check("reload sends progress, then answers", async () => {
  const { result, progress } = await callToolWithProgress(
    client,
    { name: "reload", arguments: {} },
    { timeout: 120_000, resetTimeoutOnProgress: true },
  );
  assert.ok(progress.length > 0, "no progress notification arrived");
  assert.equal(result.isError, false);
  assert.ok(result.content[0].text.includes("loaded_addons"), result.content[0].text);
});

check("screenshot gives a PNG of the game screen with its caption", async () => {
  const result = await client.callTool({ name: "screenshot", arguments: {} });
  assert.equal(result.isError, false);
  assert.equal(result.content.length, 2);
  assert.equal(result.content[0].type, "image");
  assert.equal(result.content[0].mimeType, "image/png");
  const png = Buffer.from(result.content[0].data, "base64");
  assert.equal(png.subarray(1, 4).toString(), "PNG");
  const caption = result.content[1].text.match(
    /^The game screen as SKV's canvas draws it now, (\d+)x(\d+) pixels on the user's monitor, of a 1920x1080 game screen at UI scale [0-9.]+\.$/,
  );
  assert.ok(caption, result.content[1].text);
  // The picture is as large as the caption says: its header's width and height.
  assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [Number(caption[1]), Number(caption[2])]);
  if (screenshotFile !== undefined) writeFileSync(screenshotFile, png);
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
