// Reads the CSV with DuckDB's full type detection (every row) on one thread
// and writes it back out, as a peer for the CSV benchmark.
import { DuckDBInstance } from '@duckdb/node-api';

const [input, output] = process.argv.slice(2);
const instance = await DuckDBInstance.create(':memory:', { threads: '1' });
const con = await instance.connect();
const q = (s) => s.replaceAll("'", "''");
await con.run(`CREATE TABLE t AS SELECT * FROM read_csv('${q(input)}', header=true, sample_size=-1)`);
await con.run(`COPY t TO '${q(output)}' (FORMAT csv, HEADER)`);
