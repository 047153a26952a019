// The zopl extension: starts zopl-lsp for .zopl files and stops it with the window.
"use strict";
const vscode = require("vscode");
const { LanguageClient, TransportKind } = require("vscode-languageclient/node");

let client;

function activate(context) {
  const command = vscode.workspace.getConfiguration("zopl").get("server.path", "zopl-lsp");
  const server = { command, transport: TransportKind.stdio };
  client = new LanguageClient(
    "zopl",
    "zopl",
    { run: server, debug: server },
    { documentSelector: [{ language: "zopl" }] }
  );
  context.subscriptions.push(client);
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
