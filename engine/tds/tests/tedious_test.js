// Node's tedious client against sqlserverd (run by tedious_test.sh under with_sqlserverd.sh with
// a certificate), once in clear (encrypt: false) and once over TLS (encrypt: true, the server's
// self-signed certificate trusted): a batch of several result sets with Persian nvarchar, NULLs
// and the engine's types; a parameterised query (sp_executesql); a procedure's output parameter
// and return status; a transaction rolled back; an error's number, class and line; PRINT's line;
// a long query cancelled, after which the connection goes on.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const { Connection, Request, TYPES } = require('tedious');

const env = process.env;

function connect(encrypt) {
  const connection = new Connection({
    server: '127.0.0.1',
    authentication: {
      type: 'default',
      options: { userName: env.TDS_USER, password: env.TDS_PASSWORD },
    },
    options: {
      port: Number(env.TDS_PORT),
      database: env.TDS_DATABASE,
      encrypt,
      trustServerCertificate: true,
      connectTimeout: 20000,
      requestTimeout: 60000,
    },
  });
  return new Promise((resolve, reject) => {
    connection.connect((err) => (err ? reject(err) : resolve(connection)));
  });
}

// Runs a request; resolves with its result sets (arrays of rows, each an array of values), its
// messages, output parameters and return status, or rejects with the request's error.
function run(connection, makeRequest, how = 'execSql') {
  return new Promise((resolve, reject) => {
    const out = { sets: [], infos: [], outputs: {}, status: undefined, columns: [] };
    const onInfo = (info) => out.infos.push(info);
    const request = makeRequest((err) => {
      connection.removeListener('infoMessage', onInfo);
      if (err) reject(err);
      else resolve(out);
    });
    request.on('columnMetadata', (columns) => {
      out.sets.push([]);
      out.columns.push(columns.map((c) => c.colName));
    });
    request.on('row', (columns) => out.sets[out.sets.length - 1].push(columns.map((c) => c.value)));
    request.on('returnValue', (name, value) => {
      out.outputs[name] = value;
    });
    request.on('doneProc', (rowCount, more, returnStatus) => {
      if (returnStatus !== undefined) out.status = returnStatus;
    });
    connection.on('infoMessage', onInfo);
    connection[how](request);
  });
}

function sql(connection, text) {
  return run(connection, (done) => new Request(text, done));
}

// A plain SQL batch (execSql sends sp_executesql, whose #tables end with it).
function batch(connection, text) {
  return run(connection, (done) => new Request(text, done), 'execSqlBatch');
}

async function batchOfResultSets(c, tag) {
  const r = await sql(c, `
    CREATE TABLE #p_${tag} (id int, name nvarchar(20), price decimal(10,2), made datetime,
                            flag bit, data varbinary(10), big bigint, ratio float)
    INSERT INTO #p_${tag} VALUES
      (1, N'شرکت آرین', 12.50, '2024-02-29 23:59:59.997', 1, 0x0102, 9007199254740991, 0.5),
      (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL)
    SELECT id, name, price, made, flag, data, big, ratio FROM #p_${tag} ORDER BY id
    SELECT COUNT(name) AS named, MIN(name) AS first_name FROM #p_${tag}`);
  assert.equal(r.sets.length, 2);
  assert.deepEqual(r.columns[0], ['id', 'name', 'price', 'made', 'flag', 'data', 'big', 'ratio']);
  assert.deepEqual(r.sets[0], [
    [1, 'شرکت آرین', 12.5, new Date(Date.UTC(2024, 1, 29, 23, 59, 59, 997)), true,
      Buffer.from([1, 2]), '9007199254740991', 0.5],
    [2, null, null, null, null, null, null, null],
  ]);
  assert.deepEqual(r.sets[1], [[1, 'شرکت آرین']]);
}

async function parameterisedQuery(c) {
  const r = await run(c, (done) => {
    const request = new Request('SELECT @a + 1 AS n, @s AS s, @missing AS m', done);
    request.addParameter('a', TYPES.Int, 41);
    request.addParameter('s', TYPES.NVarChar, 'کیان');
    request.addParameter('missing', TYPES.NVarChar, null);
    return request;
  });
  assert.deepEqual(r.sets, [[[42, 'کیان', null]]]);
}

async function procedureWithOutput(c, tag) {
  await sql(c, `IF OBJECT_ID('add_tax_${tag}') IS NOT NULL DROP PROCEDURE add_tax_${tag}`);
  await sql(c, `CREATE PROCEDURE add_tax_${tag} @amount int, @total int OUTPUT AS
BEGIN
  SET @total = @amount + @amount / 10
  SELECT N'تمام' AS done
  RETURN 7
END`);
  const r = await run(c, (done) => {
    const request = new Request(`add_tax_${tag}`, done);
    request.addParameter('amount', TYPES.Int, 100);
    request.addOutputParameter('total', TYPES.Int);
    return request;
  }, 'callProcedure');
  assert.deepEqual(r.sets, [[['تمام']]]);
  assert.deepEqual(r.outputs, { total: 110 });
  assert.equal(r.status, 7);
}

function transactionStep(c, step) {
  return new Promise((resolve, reject) => c[step]((err) => (err ? reject(err) : resolve())));
}

async function rolledBackTransaction(c, tag) {
  await sql(c, `IF OBJECT_ID('tx_${tag}') IS NULL CREATE TABLE tx_${tag} (id int)
                DELETE FROM tx_${tag}`);
  await transactionStep(c, 'beginTransaction');
  await sql(c, `INSERT INTO tx_${tag} VALUES (1), (2)`);
  assert.deepEqual((await sql(c, `SELECT COUNT(*) FROM tx_${tag}`)).sets, [[[2]]]);
  await transactionStep(c, 'rollbackTransaction');
  assert.deepEqual((await sql(c, `SELECT COUNT(*), @@TRANCOUNT FROM tx_${tag}`)).sets, [[[0, 0]]]);
}

async function errorWithNumberAndLine(c) {
  await assert.rejects(sql(c, 'SELECT 1 AS one\nSELECT * FROM no_such_table'), (err) => {
    assert.equal(err.number, 208);
    assert.equal(err.class, 16);
    assert.equal(err.state, 1);
    assert.equal(err.lineNumber, 2);
    assert.equal(err.message, "Invalid object name 'no_such_table'.");
    return true;
  });
  const r = await sql(c, "SELECT 1 AS one\nPRINT N'سلام'");
  assert.deepEqual(r.infos.map((i) => [i.number, i.message, i.lineNumber]), [[0, 'سلام', 2]]);
}

async function cancelledQuery(c, tag) {
  await batch(c, `CREATE TABLE #d_${tag} (n int)
    INSERT INTO #d_${tag} VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)`);
  let rows = 0;
  await assert.rejects(new Promise((resolve, reject) => {
    const request = new Request(`SELECT a.n FROM #d_${tag} a, #d_${tag} b, #d_${tag} c,
      #d_${tag} d, #d_${tag} e, #d_${tag} f, #d_${tag} g`, (err) => (err ? reject(err) : resolve()));
    request.on('row', () => {
      if (++rows === 100) c.cancel();
    });
    c.execSql(request);
  }), (err) => {
    assert.equal(err.code, 'ECANCEL');
    return true;
  });
  assert.ok(rows < 10000000, `the cancelled query sent all ${rows} rows`);
  assert.deepEqual((await sql(c, 'SELECT 6 * 7')).sets, [[[42]]]);
}

const cases = {
  batchOfResultSets, parameterisedQuery, procedureWithOutput, rolledBackTransaction,
  errorWithNumberAndLine, cancelledQuery,
};

async function main() {
  let failures = 0;
  for (const encrypt of [false, true]) {
    const tag = encrypt ? 'tls' : 'clear';
    const logBefore = fs.readFileSync(env.TDS_SERVER_LOG, 'utf8').split('for the whole connection').length;
    let c;
    try {
      c = await connect(encrypt);
    } catch (err) {
      console.error(`FAIL ${tag}: connect: ${err.stack || err}`);
      failures += 1;
      continue;
    }
    const logAfter = fs.readFileSync(env.TDS_SERVER_LOG, 'utf8').split('for the whole connection').length;
    if ((logAfter > logBefore) !== encrypt) {
      console.error(`FAIL ${tag}: the server's log says TLS was ${encrypt ? 'not ' : ''}used`);
      failures += 1;
    }
    for (const [name, test] of Object.entries(cases)) {
      try {
        await test(c, tag);
        console.log(`ok ${tag} ${name}`);
      } catch (err) {
        console.error(`FAIL ${tag} ${name}: ${err.stack || err}`);
        failures += 1;
      }
    }
    await new Promise((resolve) => {
      c.on('end', resolve);
      c.close();
    });
  }
  if (failures) {
    console.error(`tedious_test: ${failures} failed`);
    process.exit(1);
  }
  console.log('tedious_test: all passed');
}

let finished = false;
// A request whose callback never comes leaves nothing to wait for: node would end quietly.
process.on('exit', (code) => {
  if (!finished && code === 0) {
    console.error('tedious_test: ended before its last case (a request never completed)');
    process.exitCode = 1;
  }
});
main().finally(() => {
  finished = true;
});
