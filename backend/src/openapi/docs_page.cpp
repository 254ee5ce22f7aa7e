// The page at /docs: reads /openapi.json from the same server and shows every operation with its
// parameters, body, answers and the records they name. Everything it needs is in this page.
#include "openapi/openapi.hpp"

namespace wayfold::openapi {

namespace {

// The raw string ends at the first )html", so that sequence must not occur in the page. Values
// from the document enter as text nodes or attributes, never as parsed markup, so a summary
// holding "<" shows as written. typeOf() recurses through arrays, unions and maps but stops at a
// $ref with a link, which keeps a record that names itself from looping. The link's "#record-"
// prefix must match the id recordView() sets. The entry named in the address is opened last,
// because it does not exist until the lists are built. An exception while rendering ends in the
// same error line as a failed fetch.
constexpr std::string_view PAGE = R"html(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Wayfold API</title>
<style>
  body { margin: 0; background: #0f1117; color: #e2e8f0; font: 14px/1.5 system-ui, sans-serif; }
  main { max-width: 1000px; margin: 0 auto; padding: 24px; }
  h1 { font-size: 22px; margin: 0 0 4px; }
  h2 { font-size: 16px; margin: 28px 0 8px; color: #818cf8; text-transform: capitalize; }
  p.lead { color: #94a3b8; margin: 0 0 16px; }
  details { background: #1a1d27; border: 1px solid #2d3148; border-radius: 6px; margin: 6px 0; }
  summary { cursor: pointer; padding: 8px 12px; display: flex; gap: 12px; align-items: baseline; }
  .method { font: bold 12px monospace; text-transform: uppercase; min-width: 56px; color: #34d399; }
  .method.post { color: #fbbf24; } .method.put { color: #818cf8; } .method.delete { color: #f87171; }
  .path { font-family: monospace; } .summary { color: #94a3b8; }
  .body { padding: 4px 16px 12px; border-top: 1px solid #2d3148; }
  h3 { font-size: 13px; margin: 12px 0 4px; color: #cbd5e1; }
  table { border-collapse: collapse; width: 100%; }
  td, th { text-align: left; padding: 3px 8px; border-bottom: 1px solid #1e2136; vertical-align: top; }
  th { color: #94a3b8; font-weight: 600; }
  code, .type { font-family: monospace; font-size: 13px; }
  a { color: #818cf8; } .required { color: #f87171; }
  #error { color: #f87171; }
</style>
</head>
<body>
<main>
  <h1 id="title">Wayfold API</h1>
  <p class="lead" id="lead">Loading <a href="/openapi.json">/openapi.json</a>…</p>
  <div id="error"></div>
  <div id="operations"></div>
  <h2 id="records-title" hidden>Records</h2>
  <div id="records"></div>
</main>
<script>
'use strict';
const element = (tag, attributes = {}, ...children) => {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
  for (const child of children) node.append(child);
  return node;
};
const refName = (ref) => ref.split('/').pop();

// A schema as a short type expression; records link to their entry below.
function typeOf(schema) {
  if (!schema || Object.keys(schema).length === 0) return document.createTextNode('any');
  if (schema.$ref) return element('a', { href: '#record-' + refName(schema.$ref) }, refName(schema.$ref));
  const span = element('span', { class: 'type' });
  if (schema.anyOf) {
    schema.anyOf.forEach((part, index) => span.append(index ? ' | ' : '', typeOf(part)));
  } else if (schema.type === 'array') {
    span.append(typeOf(schema.items), '[]');
  } else if (schema.type === 'object' && schema.additionalProperties) {
    span.append('{ [name]: ', typeOf(schema.additionalProperties), ' }');
  } else {
    span.append([].concat(schema.type).join(' | '));
  }
  return span;
}

function table(headings, rows) {
  const head = element('tr', {}, ...headings.map((text) => element('th', {}, text)));
  const row = (cells) => element('tr', {}, ...cells.map((cell) => element('td', {}, cell)));
  return element('table', {}, head, ...rows.map(row));
}

function operationView(path, method, op) {
  const summary = element('summary', {},
    element('span', { class: 'method ' + method }, method),
    element('span', { class: 'path' }, path),
    element('span', { class: 'summary' }, op.summary || ''));
  const body = element('div', { class: 'body' });
  if (op.parameters) {
    body.append(element('h3', {}, 'Parameters'), table(['name', 'in', 'type'], op.parameters.map((p) => [
      element('code', {}, p.name, p.required ? element('span', { class: 'required' }, ' *') : ''),
      p.in, typeOf(p.schema)])));
  }
  if (op.requestBody) {
    const [media, content] = Object.entries(op.requestBody.content)[0];
    body.append(element('h3', {}, 'Body'), element('div', {}, typeOf(content.schema), ' ', element('code', {}, media)));
  }
  body.append(element('h3', {}, 'Answers'), table(['status', 'meaning', 'type'],
    Object.entries(op.responses).map(([status, answer]) => [
      element('code', {}, status), answer.description,
      element('span', {}, ...Object.entries(answer.content || {}).flatMap(([media, c], i) =>
        [i ? ', ' : '', typeOf(c.schema), ' ', element('code', {}, media)]))])));
  return element('details', { id: op.operationId }, summary, body);
}

function recordView(name, schema) {
  const required = new Set(schema.required || []);
  const rows = Object.entries(schema.properties || {}).map(([field, type]) => [
    element('code', {}, field, required.has(field) ? element('span', { class: 'required' }, ' *') : ''), typeOf(type)]);
  return element('details', { id: 'record-' + name },
    element('summary', {}, element('span', { class: 'path' }, name)),
    element('div', { class: 'body' }, table(['field', 'type'], rows)));
}

fetch('/openapi.json').then((r) => r.json()).then((doc) => {
  document.getElementById('title').textContent = doc.info.title + ' API ' + doc.info.version;
  document.getElementById('lead').replaceChildren(doc.info.description + ' The document: ',
    element('a', { href: '/openapi.json' }, '/openapi.json'), ' (OpenAPI ' + doc.openapi + ').');
  const groups = new Map();
  for (const [path, item] of Object.entries(doc.paths)) {
    for (const [method, op] of Object.entries(item)) {
      const group = (op.tags && op.tags[0]) || 'web interface';
      if (!groups.has(group)) groups.set(group, []);
      groups.get(group).push(operationView(path, method, op));
    }
  }
  const operations = document.getElementById('operations');
  for (const [group, views] of groups) operations.append(element('h2', {}, group), ...views);
  document.getElementById('records-title').hidden = false;
  const records = document.getElementById('records');
  for (const [name, schema] of Object.entries(doc.components.schemas)) records.append(recordView(name, schema));
  if (location.hash) document.getElementById(location.hash.slice(1))?.setAttribute('open', '');
}).catch((error) => {
  document.getElementById('error').textContent = 'Cannot read /openapi.json: ' + error;
});
</script>
</body>
</html>
)html";

}  // namespace

// A view of a string literal: nothing is copied, and it stays valid for the life of the program.
std::string_view docs_page() { return PAGE; }

}  // namespace wayfold::openapi
