// Which columns a list screen shows: every screen keeps its choices as one
// map of column key → shown (a settings row such as product_list_column_visibility),
// and a column that is not `hideable` is always shown.

export type ListColumnChoice = { key: string; title: string; hideable?: boolean };

/** A column missing from the map is shown unless the screen says it starts hidden. */
export function isColumnShown(
  column: ListColumnChoice,
  shown: Record<string, boolean>,
  hiddenByDefault = false,
): boolean {
  if (column.hideable === false) return true;
  const choice = shown[column.key];
  return typeof choice === 'boolean' ? choice : !hiddenByDefault;
}

/** The columns to draw, in their own order. */
export function visibleColumns<C extends ListColumnChoice>(
  columns: readonly C[],
  shown: Record<string, boolean>,
  hiddenByDefault = false,
): C[] {
  return columns.filter((column) => isColumnShown(column, shown, hiddenByDefault));
}

/** The map after one box is ticked or cleared; the other choices stay. */
export function withColumn<M extends Record<string, boolean>>(shown: M, key: string, on: boolean): M {
  return { ...shown, [key]: on };
}
