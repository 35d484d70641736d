uses ENTERDLG, LOG, SQLCONNECTION, SQL, SQLDATASET;
var c, one, more, grid, tree, seq, obj1, obj2, obj3, h, i: integer;

function Err: string;
begin
  Result := IntToStr(GetLastErrorCode) + ' ' + GetLastErrorParam;
end;

procedure Build;
begin
  EnterInit;
  one := EnterAddSQLList('Client', 220, 'Клиент');
  EnterSetSQLProp(one, c, 'select ID, NAME from CLIENTS order by NAME', 'NAME', 'ID');
  more := EnterAddSQLCheckList('Clients', 260, 'Рассылка');
  EnterSetSQLProp(more, c, 'select ID, NAME from CLIENTS order by ID', 'NAME', 'ID');
  grid := EnterAddSQLGridList('Ref', 220, 'Справочник');
  EnterSetSQLProp(grid, c, 'select ID, NAME from CLIENTS where 1 = 1 #FILTER', 'NAME', 'ID');
  tree := EnterAddSQLTreeList('Node', 200, 'Раздел');
  seq := EnterAddSQLCheckOrderList('Order', 260, 110, 'Порядок');
  EnterSetSQLProp(seq, c, 'select ID, NAME from CLIENTS order by ID', 'NAME', 'ID');
end;

procedure ShowValues(title: string);
var k: integer;
begin
  for k := one to seq do
    WriteLog(title + ' ' + IntToStr(k) + ' [' + EnterGetValue(k) + '] [' + EnterGetNameText(k) + ']');
end;

begin
  c := CreateConnection(dtDbExpress, 'Work', 'SQLITE_ACC');
  Connect(c, 'u', 'p');
  ExecSQL('create table CLIENTS (ID integer, NAME varchar(60))', c);
  ExecSQL('insert into CLIENTS values (1, ''Иванов Иван'')', c);
  ExecSQL('insert into CLIENTS values (2, ''Петров Пётр'')', c);
  Build;
  obj1 := EnterCreateObj('Obj1', 1);
  obj2 := EnterCreateObj('Obj2', 2);
  obj3 := EnterCreateObj('Obj3', 0);

  { the properties each kind answers }
  for i := 0 to EnterGetObjCount - 1 do
    WriteLog('list ' + IntToStr(i) + ': ' + EnterGetPropListObj(i));

  { values by name; unknown names give nothing }
  EnterSetPropObj(one, ' valueid ', '17');
  EnterSetPropObj(one, 'ValueName', 'Сидоров');
  EnterSetPropObj(one, 'WidthName', '240');
  EnterSetPropObj(one, 'EmptyText', '<нет>');
  WriteLog('one ' + EnterGetPropObj(one, 'VALUEID') + ' ' + EnterGetPropObj(one, 'VALUENAME') + ' ' +
           EnterGetPropObj(one, 'WIDTHNAME') + ' ' + EnterGetPropObj(one, 'EMPTYTEXT') + ' ' +
           EnterGetPropObj(one, 'READONLY') + ' ' + EnterGetPropObj(one, 'SQLCONNECTIONNAME') + ' [' +
           EnterGetPropObj(one, 'WIDTH') + '] [' + EnterGetPropObj(one, 'NOSUCH') + ']');
  EnterSetPropObj(more, 'ValueId', '1,2,3');
  EnterSetPropObj(more, 'CountValues', '10');
  WriteLog('more ' + EnterGetPropObj(more, 'COUNTVALUES') + ' ' + EnterGetPropObj(more, 'VALUEID'));
  EnterSetPropObj(tree, 'TableName', 'MX_MENU');
  EnterSetPropObj(tree, 'FormCaption', 'Разделы меню');
  WriteLog('tree ' + EnterGetPropObj(tree, 'TABLENAME') + ' ' + EnterGetPropObj(tree, 'FORMCAPTION'));
  EnterSetPropObj(seq, 'Height', '140');
  EnterSetPropObj(seq, 'EmptyText', '<пусто>');
  WriteLog('order ' + EnterGetPropObj(seq, 'HEIGHT') + ' ' + EnterGetPropObj(seq, 'ISEMPTY') + ' [' +
           EnterGetNameText(seq) + ']');
  EnterSetPropObj(obj1, 'IsLabel', 'True');
  EnterSetPropObj(obj1, 'TextLabel', 'Подпись');
  EnterSetPropObj(obj1, 'WidthLabel', '150');
  EnterSetPropObj(obj1, 'Width', '400');
  EnterSetPropObj(obj1, 'ValueId', '2');
  WriteLog('object ' + EnterGetPropObj(obj1, 'ISLABEL') + ' ' + EnterGetPropObj(obj1, 'TEXTLABEL') + ' ' +
           EnterGetPropObj(obj1, 'WIDTHLABEL') + ' ' + EnterGetPropObj(obj1, 'WIDTH') + ' ' +
           EnterGetPropObj(obj1, 'VALUEID') + ' ' + EnterGetObjCaption(obj1) + ' [' + EnterGetObjCaption(obj2) + ']');

  { conversions that fail stop with the run-time error }
  try EnterSetPropObj(one, 'WidthName', 'wide'); except WriteLog('widthname: ' + Err); end;
  try EnterSetPropObj(obj1, 'IsLabel', 'perhaps'); except WriteLog('islabel: ' + Err); end;
  try EnterSetPropObj(seq, 'ReadOnly', '2x'); except WriteLog('readonly: ' + Err); end;
  try EnterSetPropObj(obj2, 'Top', '99999999999'); except WriteLog('top: ' + Err); end;
  { a connection that is not there is refused; the object stays on its connection }
  try EnterSetPropObj(one, 'SQLConnectionName', 'NoSuch'); except WriteLog('name: ' + Err); end;
  try EnterSetSQLProp(more, 7, 'select 1', 'NAME', 'ID'); except WriteLog('slot: ' + Err); end;
  WriteLog('kept ' + EnterGetPropObj(one, 'SQLCONNECTIONNAME') + ' ' + EnterGetPropObj(more, 'SQLCONNECTIONINDEX'));

  { the SQL objects the items hold: one per list, grid, frame and held picker }
  for i := 0 to EnterGetObjCount - 1 do
    WriteLog('slot ' + IntToStr(i) + ' ' + EnterGetPropObj(i, 'SQLINDEX'));
  h := CreateSQL(c, 0, '');
  WriteLog('next free ' + IntToStr(h));
  FreeSQL(h);
  EnterInit;
  h := CreateSQL(c, 0, '');
  WriteLog('after EnterInit ' + IntToStr(h));
  FreeSQL(h);

  { values and shown names round trip through the ini file }
  Build;
  EnterSetValue(one, '2'); EnterSetNameText(one, 'Петров Пётр');
  EnterSetValue(more, '1,2'); EnterSetNameText(more, '"Иванов Иван","Петров Пётр"');
  EnterSetValue(grid, '1'); EnterSetNameText(grid, 'Иванов Иван');
  EnterSetValue(tree, '5'); EnterSetNameText(tree, 'Отчёты');
  EnterSetValue(seq, '2,1'); EnterSetNameText(seq, '"Петров Пётр","Иванов Иван"');
  try EnterSetNameText(seq, 'Один'); except WriteLog('order names: ' + Err); end;
  ShowValues('set');
  EnterWriteObjIni('Pickers');
  Build;
  ShowValues('new');
  EnterReadObjIni('Pickers');
  ShowValues('read');
  EnterObjClearValue(more);
  EnterObjClearValue(seq);
  WriteLog('cleared [' + EnterGetValue(more) + '] [' + EnterGetValue(seq) + '] ' + EnterGetPropObj(seq, 'ISEMPTY'));
end.
